/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_VORN_MS_CLIENT_ID?: string;
}
