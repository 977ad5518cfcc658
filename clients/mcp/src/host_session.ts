// The one quillfern session the server keeps: started through the host kit on first need,
// greeted and opened, and started again on the next call after the process ended.
import { Quillfern } from 'quillfern-host';

import type { ServerConfig } from './config';

export class HostSession {
  private client?: Quillfern;
  private starting?: Promise<Quillfern>;

  constructor(private readonly config: ServerConfig) {}

  /** The open session; rejects with the kit's error when quillfern cannot be started or opened. */
  get(): Promise<Quillfern> {
    if (this.client && !this.client.exitInfo) return Promise.resolve(this.client);
    this.starting ??= this.start().finally(() => (this.starting = undefined));
    return this.starting;
  }

  async close(): Promise<void> {
    const client = this.client;
    this.client = undefined;
    await client?.close();
  }

  private async start(): Promise<Quillfern> {
    const client = await Quillfern.start({
      binary: this.config.binary,
      hostPid: this.config.hostPid,
      env: this.config.env,
    });
    try {
      await client.hello();
      await client.open();
    } catch (error) {
      await client.close();
      throw error;
    }
    this.client = client;
    return client;
  }
}
