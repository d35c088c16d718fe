// @ts-check
// The page's requests through the native relay ("httpRequest"), with the
// login credential retried in its other forms when an API call is refused,
// and the check of the computer's clock against the service's.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { readLocalItem, writeLocalItem } from "./login_state.js";
import { apiBase, headerValue, normalizeMihomoResponseBody, rewriteApiUrl } from "./api_base.js";

export const nativeTimeSkewLimitMs = 300000;
export const nativeTimeCheckReuseMs = 60000;
export const nativeTimeSkewAlertQuietMs = 60000;

export function isCredentialRefusal(response) {
  return Boolean(response) && (response.status === 401 || response.status === 403);
}

// The stored credential in each form the service may take, best first.
export function nativeCredentialAttempts() {
  const token = readLocalItem("token") || "";
  const candidates = [readLocalItem("auth_data") || "", readLocalItem("authorization") || ""];
  if (token) candidates.push("Bearer " + token, token);
  return candidates.filter((value, index) => value !== "" && candidates.indexOf(value) === index);
}

// An API call to the service itself: the stored credential is offered to
// the API base only, never to another host whose path happens to hold /api/v1/.
export function isServiceApiAddress(url) {
  const text = String(url);
  return /\/api\/v1\//i.test(text) && text.toLowerCase().startsWith(apiBase().toLowerCase() + "/");
}

export function sendNativeHttp(method, url, headers, body) {
  return callNative("httpRequest", [{ method, url, headers, body }]);
}

export function nativeHttpRequest(method, url, headers, body) {
  const finalUrl = rewriteApiUrl(url);
  const finalHeaders = Object.assign({}, headers);
  const finalMethod = method || "GET";
  const finalBody = body || null;
  const shaped = function (response) {
    if (response && response.body) response.body = normalizeMihomoResponseBody(finalUrl, response.body);
    return response;
  };
  return sendNativeHttp(finalMethod, finalUrl, finalHeaders, finalBody).then(shaped).then(function (first) {
    if (!isCredentialRefusal(first) || !isServiceApiAddress(finalUrl)) return first;
    const attempts = nativeCredentialAttempts();
    const tryAttempt = function (index) {
      if (index >= attempts.length) return first;
      const credential = attempts[index];
      const retryHeaders = Object.assign({}, finalHeaders, { Authorization: credential, authorization: credential });
      nativeLog("native.auth.retry: " + finalUrl + " attempt=" + (index + 1));
      return sendNativeHttp(finalMethod, finalUrl, retryHeaders, finalBody).then(shaped).then(function (response) {
        if (isCredentialRefusal(response)) return tryAttempt(index + 1);
        writeLocalItem("authorization", credential);
        return response;
      });
    };
    return tryAttempt(0);
  });
}

// Whole seconds are rounded before they are split, so 59.6 s reads 1分0秒,
// never 0分60秒.
export function formatTimeSkew(ms) {
  const totalSeconds = Math.round(Math.abs(Number(ms) || 0) / 1000);
  return Math.floor(totalSeconds / 60) + "分" + (totalSeconds % 60) + "秒";
}

export function showNativeTimeSkewAlert(skew) {
  const now = Date.now();
  if (window.__nativeTimeSkewAlertAt && now - window.__nativeTimeSkewAlertAt < nativeTimeSkewAlertQuietMs) return;
  window.__nativeTimeSkewAlertAt = now;
  window.alert("检测到电脑系统时间和服务器时间相差 " + formatTimeSkew(skew) +
    "。\n\n节点连接依赖 TLS/REALITY/证书校验，时间不准可能导致连接不上或网页打不开。\n\n" +
    "请到“系统设置 > 通用 > 日期与时间”开启自动设置时间，或手动校准后再连接。");
}

export function checkNativeSystemTime(reason) {
  const now = Date.now();
  if (window.__nativeTimeCheckPromise && now - window.__nativeLastTimeCheckAt < nativeTimeCheckReuseMs) {
    return window.__nativeTimeCheckPromise;
  }
  window.__nativeLastTimeCheckAt = now;
  const request = {
    method: "GET",
    url: apiBase() + "/api/v1/guest/comm/config?_time_check=" + encodeURIComponent(String(now)),
    headers: {},
    body: null,
  };
  const check = callNative("httpRequest", [request]).then(function (response) {
    const serverTime = Date.parse(headerValue(response && response.headers, "Date"));
    if (!serverTime) {
      nativeLog("native.timeCheck.skip: no-date reason=" + reason);
      return true;
    }
    const skew = Date.now() - serverTime;
    window.__nativeLastTimeSkewMs = skew;
    nativeLog("native.timeCheck.ok: skewMs=" + Math.round(skew) + " reason=" + reason);
    if (Math.abs(skew) > nativeTimeSkewLimitMs) {
      showNativeTimeSkewAlert(skew);
      return false;
    }
    return true;
  }, function (error) {
    nativeLog("native.timeCheck.error: " + (error && error.message));
    return true;
  });
  window.__nativeTimeCheckPromise = check;
  return check;
}
