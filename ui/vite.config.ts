import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { availableParallelism } from "node:os";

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
    // A loaded machine can take seconds to render a screen in jsdom, and a long paste a minute; no
    // test here measures speed.
    testTimeout: 60_000,
    // Each test file runs in a worker thread of its own (its own modules, mocks and page), which
    // starts sooner than a process of its own does: the worker must answer within a minute that
    // Vitest does not let us change, or its file is not run.
    pool: "threads",
    // In CI at most two workers (Vitest's own default is one less than the cores): on a machine
    // loaded by others, fewer workers each start sooner.
    maxWorkers: process.env.CI ? Math.min(2, Math.max(availableParallelism() - 1, 1)) : undefined,
  },
});
