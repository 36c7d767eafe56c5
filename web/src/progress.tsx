// Bars for the core's long work: how far an export or an intake has come, in its own words;
// work without a measure (a dry run, a dictionary loading) shows a moving bar.

import type { LongWorkItem } from "./view";

export function LongWorkBars({ items, title }: { items: LongWorkItem[]; title: string }) {
  if (items.length === 0) return null;
  return (
    <section class="long-work" data-testid="long-work" aria-label={title}>
      {items.map((item) => {
        const measured = item.percent !== null;
        return (
          <div class="long-work-item" data-kind={item.kind}>
            <span class="long-work-label">{item.label}</span>
            <span
              class={measured ? "progress" : "progress indeterminate"}
              role="progressbar"
              aria-label={item.label}
              aria-valuemin={measured ? 0 : undefined}
              aria-valuemax={measured ? 100 : undefined}
              aria-valuenow={item.percent ?? undefined}
              data-testid={`${item.kind}-progress`}
            >
              <span class="bar" style={measured ? { width: `${item.percent}%` } : undefined} />
              {measured && <span class="progress-text">{`${item.percent} %`}</span>}
            </span>
          </div>
        );
      })}
    </section>
  );
}
