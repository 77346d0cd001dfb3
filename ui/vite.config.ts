import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { defineConfig } from 'vitest/config';

// The front end's initial settings carry the same built-in Microsoft application id as the native side:
// VORN_MS_CLIENT_ID when the build is given one, else the default that CMakeLists.txt declares.
function msClientId(): string {
  if (process.env.VORN_MS_CLIENT_ID) return process.env.VORN_MS_CLIENT_ID;
  try {
    const cmake = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8');
    return /set\(VORN_MS_CLIENT_ID\s+"([0-9a-f-]{36})"/.exec(cmake)?.[1] ?? '';
  } catch {
    return '';
  }
}

// The build gives exactly the page, one script bundle, one style sheet and the two pictures, each
// asset under a content-hashed name; the shell embeds them as they are.
export default defineConfig({
  plugins: [react()],
  define: { 'import.meta.env.VITE_VORN_MS_CLIENT_ID': JSON.stringify(msClientId()) },
  base: '/',
  publicDir: false,
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    sourcemap: false,
    target: 'es2022',
    // The style sheet targets the two engines that show it (the window's WebKitGTK and the test browser),
    // so the minifier keeps the standard properties such as backdrop-filter beside their prefixed forms.
    cssTarget: ['chrome120', 'safari17'],
    rollupOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: (asset) =>
          asset.names.some((n) => n.endsWith('.css')) ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    // A test ends when its end state is reached; the limit only catches a hang, so a busy machine's slow
    // render never fails a test.
    testTimeout: 30000,
  },
});
