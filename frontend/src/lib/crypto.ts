// The desktop shell wraps the login credential with AES (ECB, PKCS#7) from
// the page's own CryptoJS: only the modules it needs are bundled.
import CryptoJS from 'crypto-js/core';
import 'crypto-js/aes';
import 'crypto-js/enc-base64';
import 'crypto-js/enc-utf8';
import 'crypto-js/mode-ecb';
import 'crypto-js/pad-pkcs7';

export function exposeCryptoJS(): void {
  if (!window.CryptoJS) window.CryptoJS = CryptoJS;
}
