// The build settings module's exports, generated from build_settings.js.in.
export const nativeFallbackApiTable: number[];
export const nativeFallbackApiKey: string;
export const nativeCredentialKeySuffix: string;
export const nativeHostPlatform: string;
export const nativeDefaultHome: string;
export const nativeServiceGroupName: string;
