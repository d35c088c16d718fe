// Builds the front-end into the folder given with --outDir (CMake passes
// <build>/resources/dist). Everything is relative to index.html, so the page
// loads from any address the app serves it from.
import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

// The app serves the page from its own URL scheme, where module scripts and
// CORS-mode loads may be refused: ship one classic deferred script instead.
const classicScript = {
  name: 'lumox-classic-script',
  enforce: 'post',
  transformIndexHtml(html) {
    return html.replace(/<script type="module" crossorigin/g, '<script defer').replace(/ crossorigin/g, '');
  },
};

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: './',
  logLevel: 'warn',
  plugins: [classicScript],
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  build: {
    target: 'es2020',
    assetsInlineLimit: 8192,
    reportCompressedSize: false,
    modulePreload: false,
    cssCodeSplit: false,
    rollupOptions: {
      output: { format: 'iife' },
    },
  },
});
