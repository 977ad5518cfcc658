// Opens the pane of the system's privacy settings where the user grants a permission. macOS
// opens its settings URLs with the `open` command; it is run as a program without a shell,
// with a URL from this fixed table only.
import { execFile } from 'node:child_process';

export type PrivacyPane = 'accessibility' | 'screen-recording' | 'notifications';

const SETTINGS_URLS: Record<PrivacyPane, string> = {
  accessibility: 'x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility',
  'screen-recording': 'x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture',
  notifications: 'x-apple.systempreferences:com.apple.preference.notifications',
};

/** The settings URL of a pane. */
export function privacySettingsUrl(pane: PrivacyPane): string {
  if (!Object.hasOwn(SETTINGS_URLS, pane)) {
    throw new TypeError(`no privacy settings pane ${JSON.stringify(pane)}; one of ${Object.keys(SETTINGS_URLS).join(', ')}`);
  }
  return SETTINGS_URLS[pane];
}

/**
 * Shows the pane in System Settings (System Preferences before macOS 13). Rejects off macOS,
 * and when the system could not open it.
 */
export function openPrivacySettings(pane: PrivacyPane): Promise<void> {
  const url = privacySettingsUrl(pane);
  if (process.platform !== 'darwin') {
    return Promise.reject(new Error(`the privacy settings are a macOS pane; there is none on ${process.platform}`));
  }
  return new Promise((resolve, reject) => {
    execFile('/usr/bin/open', [url], (error) => (error ? reject(new Error(`macOS could not open ${url}: ${error.message}`)) : resolve()));
  });
}
