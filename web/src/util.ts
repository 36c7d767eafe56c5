// Times in the user's local date-and-time format, in the interface language.
import { currentView } from "./api";

function locale(): string {
  return currentView()?.lang === "en" ? "en-US" : "tr-TR";
}

export function dateTime(iso: string | null | undefined): string {
  if (!iso) return "";
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString(locale());
}

export function timeOnly(iso: string | null | undefined): string {
  if (!iso) return "";
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleTimeString(locale());
}
