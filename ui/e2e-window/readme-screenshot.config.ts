import { defineConfig } from '@playwright/test';
import base from './playwright.config';

// Only the README screenshot (scripts/window-readme-screenshot).
export default defineConfig({ ...base, testMatch: 'readme-screenshot.shot.ts' });
