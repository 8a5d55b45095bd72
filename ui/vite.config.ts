/// <reference types="vitest" />
import { defineConfig } from "vite";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";

// The build of the desktop program passes where the generated artwork lies and where the page goes;
// a plain `npx vite build` in ui/ uses folders beside the sources.
const here = fileURLToPath(new URL(".", import.meta.url));
const artDir = process.env.ZORV_PAGE_ART_DIR ?? resolve(here, ".art");
const outDir = process.env.ZORV_PAGE_DIST_DIR ?? resolve(here, "dist");
// Deployment values from the build settings; the placeholders serve the dev page and the unit tests.
const deployment: { storeLink: string } = process.env.ZORV_PAGE_DEPLOYMENT
  ? JSON.parse(readFileSync(process.env.ZORV_PAGE_DEPLOYMENT, "utf8"))
  : { storeLink: "https://zorv-vpn.example/app" };

export default defineConfig({
  base: "/",
  resolve: { alias: { "@art": artDir } },
  json: { stringify: true },
  define: { __ZORV_STORE_LINK__: JSON.stringify(deployment.storeLink) },
  build: {
    outDir,
    emptyOutDir: true,
    target: "es2020",
    // The shell embeds one style sheet; screens loaded on demand must not bring their own.
    cssCodeSplit: false,
    // Photos and the logo stay files with hashed names, never data: URLs inside the script.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        // The one style sheet is named after the page, like its script.
        assetFileNames: (asset) =>
          asset.name?.endsWith(".css") ? "assets/index-[hash][extname]" : "assets/[name]-[hash][extname]",
      },
    },
  },
  // The QR decoder's worker is a module script of its own under assets/, loaded from the page's origin.
  worker: { format: "es" },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
