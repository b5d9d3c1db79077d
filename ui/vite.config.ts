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
    // In CI at most two workers (Vitest's own default is one less than the cores). Every test file
    // starts a worker of its own (Node, the runner and jsdom: some three seconds of processor time),
    // which must answer within a minute that Vitest does not let us change, or the file is not run.
    // On a machine loaded by others, fewer workers each start sooner, and the main process, which
    // serves every worker its modules, answers them sooner.
    maxWorkers: process.env.CI ? Math.min(2, Math.max(availableParallelism() - 1, 1)) : undefined,
  },
});
