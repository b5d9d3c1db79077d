import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The program's build names the output folder (TORVEL_UIT); standing alone the build goes to dist/.
export default defineConfig({
  plugins: [react()],
  build: {
    outDir: process.env.TORVEL_UIT ?? "dist",
    emptyOutDir: true,
    // The page's policy allows scripts from files only, and the program serves every file itself.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 800,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["src/testopzet.ts"],
    env: { TZ: "Europe/Amsterdam" },
    restoreMocks: true,
    // A loaded machine can take seconds to render a screen in jsdom; no test here measures speed.
    testTimeout: 20_000,
  },
});
