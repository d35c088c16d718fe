// The front-end's reader for the panel's free texts (notices, plan
// descriptions): Markdown, a JSON feature list or HTML become a tree that
// holds only text, structure and web links.
"use strict";

const { test, before } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");
const { importFrontendModule } = require("./frontend_modules.js");

let markdown;
let rich;
before(async () => {
  const { window } = new JSDOM("<!doctype html>");
  Object.assign(globalThis, { DOMParser: window.DOMParser, Node: window.Node, Element: window.Element });
  markdown = await importFrontendModule("api/markdown");
  rich = await importFrontendModule("api/richText");
});

// The tree written out as tags, text escaped, so a case reads at a glance.
const escape = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
function inline(nodes) {
  return nodes.map((node) => {
    switch (node.type) {
      case "text": return escape(node.text);
      case "break": return "<br>";
      case "code": return `<code>${escape(node.text)}</code>`;
      case "link": return node.href === null ? `<nolink>${inline(node.children)}</nolink>` : `<a ${node.href}>${inline(node.children)}</a>`;
      default: return `<${node.type}>${inline(node.children)}</${node.type}>`;
    }
  }).join("");
}
function written(blocks) {
  return blocks.map((block) => {
    switch (block.type) {
      case "heading": return `<h${block.level}>${inline(block.children)}</h${block.level}>`;
      case "paragraph": return `<p>${inline(block.children)}</p>`;
      case "list": return `<${block.ordered ? "ol" : "ul"}>${block.items.map((item) => `<li>${inline(item)}</li>`).join("")}</${block.ordered ? "ol" : "ul"}>`;
      case "code": return `<pre>${escape(block.text)}</pre>`;
      default: return "<hr>";
    }
  }).join("");
}

test("Markdown gives headings, lists, emphasis, code and links", () => {
  const cases = [
    ["## 春节活动\n全场 **八折**，_限时_", "<h2>春节活动</h2><p>全场 <strong>八折</strong>，<em>限时</em></p>"],
    ["第一行\n第二行\n\n第二段", "<p>第一行<br>第二行</p><p>第二段</p>"],
    ["- 香港\n- 日本\n  东京与大阪\n\n1. 下载\n2) 导入", "<ul><li>香港</li><li>日本 东京与大阪</li></ul><ol><li>下载</li><li>导入</li></ol>"],
    ["- a\n1. b", "<ul><li>a</li></ul><ol><li>b</li></ol>"],
    ["详见 [使用教程](https://help.example/guide?a=1&b=2) 或 https://status.example/now。", "<p>详见 <a https://help.example/guide?a=1&b=2>使用教程</a> 或 <a https://status.example/now>https://status.example/now</a>。</p>"],
    ["[邮件](mailto:support@example.com)", "<p><a mailto:support@example.com>邮件</a></p>"],
    ["[Wiki](https://w.example/Foo_(bar))", "<p><a https://w.example/Foo_(bar)>Wiki</a></p>"],
    ["配置 `mixed-port` 与 *端口*", "<p>配置 <code>mixed-port</code> 与 <em>端口</em></p>"],
    ["snake_case_name 和 2*3*4", "<p>snake_case_name 和 2<em>3</em>4</p>"],
    ["\\*不是强调\\*", "<p>*不是强调*</p>"],
    ["```\n<b>x</b>\n```\n---\n# 末尾 #", "<pre>&lt;b&gt;x&lt;/b&gt;</pre><hr><h1>末尾</h1>"],
    ["> 引用", "<p>引用</p>"],
    ["", ""],
  ];
  for (const [source, expected] of cases) assert.equal(written(markdown.parseMarkdown(source)), expected, source);
});

test("markup and script in Markdown stay text, and only web and mail targets stay links", () => {
  const cases = [
    ['<img src=x onerror="alert(1)">', '<p>&lt;img src=x onerror="alert(1)"&gt;</p>'],
    ["<script>alert(1)</script>", "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"],
    ["[点我](javascript:alert(1))", "<p><nolink>点我</nolink></p>"],
    ["[点我](data:text/html,<b>x</b>)", "<p><nolink>点我</nolink></p>"],
    ["[点我](//evil.example)", "<p><nolink>点我</nolink></p>"],
    ["[**粗**](vbscript:x)", "<p><nolink><strong>粗</strong></nolink></p>"],
    ["javascript:alert(1)", "<p>javascript:alert(1)</p>"],
  ];
  for (const [source, expected] of cases) assert.equal(written(markdown.parseMarkdown(source)), expected, source);
});

test("a plan's description: a JSON feature list, else HTML kept as text and structure, else Markdown", () => {
  assert.deepEqual(rich.featureList('[{"feature":"不限速","support":true},{"feature":"流媒体解锁","support":false},{"feature":" "}]'),
    [{ text: "不限速", supported: true }, { text: "流媒体解锁", supported: false }]);
  assert.deepEqual(rich.featureList("[]"), []);
  for (const notFeatures of ["[1, 2]", "[broken", "# 标题", "", null, '{"feature":"x"}']) {
    assert.equal(rich.featureList(notFeatures), null, String(notFeatures));
  }
  const cases = [
    ['<p>月付 <b>15</b> 元</p><ul><li>香港</li><li>日本</li></ul>', "<p>月付 <strong>15</strong> 元</p><ul><li>香港</li><li>日本</li></ul>"],
    ['<div><h3>说明</h3>文字<br>下一行<script>window.ran=1</script></div>', "<h3>说明</h3><p>文字<br>下一行</p>"],
    ['<p><a href="javascript:alert(1)">坏链接</a> <a href="https://ok.example">好链接</a><img src=x onerror="window.ran=1"></p>', "<p><nolink>坏链接</nolink> <a https://ok.example>好链接</a></p>"],
    ["**Markdown** 描述", "<p><strong>Markdown</strong> 描述</p>"],
  ];
  for (const [source, expected] of cases) assert.equal(written(rich.richBlocks(source)), expected, source);
});

test("the preview of a notice is its words on one line", () => {
  assert.equal(markdown.plainText(markdown.parseMarkdown("# 维护\n\n- 香港\n- 日本\n\n详见 [公告](https://x.example)")), "维护 香港 · 日本 详见 公告");
});
