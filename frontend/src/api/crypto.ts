// The desktop shell wraps the login credential with AES (ECB, PKCS#7) from
// the page's own CryptoJS: only the modules it needs are bundled.
import CryptoJS from 'crypto-js/core';
import AES from 'crypto-js/aes';
import Base64 from 'crypto-js/enc-base64';
import Utf8 from 'crypto-js/enc-utf8';
import ECB from 'crypto-js/mode-ecb';
import Pkcs7 from 'crypto-js/pad-pkcs7';

export function exposeCryptoJS(): void {
  if (window.CryptoJS) return;
  // Each module extends the shared core object; naming them here keeps the
  // bundler from dropping them and checks that they did.
  const parts = { AES, Base64, Utf8, ECB, Pkcs7 };
  if (Object.values(parts).some((part) => !part)) return;
  window.CryptoJS = Object.assign(CryptoJS, {
    AES,
    enc: Object.assign(CryptoJS.enc, { Base64, Utf8 }),
    mode: Object.assign(CryptoJS.mode ?? {}, { ECB }),
    pad: Object.assign(CryptoJS.pad ?? {}, { Pkcs7 }),
  });
}
