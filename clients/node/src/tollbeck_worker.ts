// The worker thread of getAuthorizationStatusAsync: loads tollbeck here, makes the one
// blocking query and posts its answer back. A failure becomes the worker's error.
import { parentPort, workerData } from 'node:worker_threads';

import { requireTollbeck, type QueryOrder } from './tollbeck';

const order = workerData as QueryOrder;
const query = requireTollbeck(order.module);
parentPort!.postMessage(order.options === undefined ? query() : query(order.options));
