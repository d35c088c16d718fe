// jsdom pages for the screen adaptations. jsdom lays nothing out, so an
// element's box comes from its data-box attribute: "left,top,width,height"
// in CSS pixels (no attribute: an empty box at 0,0).
"use strict";

const { after } = require("node:test");
const { loadInDom } = require("./page_dom.js");

// The page script's timers keep a window alive: every window opened here is
// closed once the file's tests are done.
const openWindows = [];
after(() => openWindows.splice(0).forEach((page) => page.close()));

function boxFromAttribute(element) {
  const text = element.getAttribute && element.getAttribute("data-box");
  const [left, top, width, height] = text ? text.split(",").map(Number) : [0, 0, 0, 0];
  return { left, top, width, height, right: left + width, bottom: top + height, x: left, y: top };
}

function loadScreen({ body = "", storage = {}, globals = {}, ...options } = {}) {
  const page = loadInDom({
    html: `<!doctype html><html><head></head><body>${body}</body></html>`,
    ...options,
    before(window) {
      window.Element.prototype.getBoundingClientRect = function () {
        return boxFromAttribute(this);
      };
      for (const [key, value] of Object.entries(storage)) window.localStorage.setItem(key, value);
      Object.assign(window, globals);
      if (options.before) options.before(window);
    },
  });
  openWindows.push(page);
  return page;
}

module.exports = { loadScreen };
