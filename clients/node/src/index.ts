// The host kit: the quillfern client, perchlet's host-side server, and tollbeck's query.
export { MAX_RESPONSE_LINE_BYTES, Quillfern } from './quillfern';
export type {
  AttachOptions,
  CloseOptions,
  CommonOptions,
  ExitInfo,
  Params,
  RequestOptions,
  StartOptions,
  TraceDirection,
} from './quillfern';
export { BINARY_VARIABLE } from './locate';
export { openPrivacySettings, privacySettingsUrl } from './privacy';
export type { PrivacyPane } from './privacy';
export { QuillfernError, QuillfernExitedError, QuillfernTimeoutError } from './errors';
export { DockServer, DockWorkspace, MAX_DOCK_LINE_BYTES } from './dock_server';
export type { DockServerOptions, PerchletExit } from './dock_server';
export { loadTollbeck, NotificationSetting } from './tollbeck';
export type {
  AuthorizationOptions,
  AuthorizationReason,
  AuthorizationResult,
  AuthorizationStatus,
  Tollbeck,
} from './tollbeck';
export * from './generated/protocol';
