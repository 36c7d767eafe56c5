// Bars for the core's long work: how far an export or an intake has come, in its own words.

import type { LongWorkItem } from "./view";

export function LongWorkBars({ items }: { items: LongWorkItem[] }) {
  if (items.length === 0) return null;
  return (
    <div class="long-work" data-testid="long-work">
      {items.map((item) => (
        <div class="long-work-item" data-kind={item.kind}>
          <span class="long-work-label">{item.label}</span>
          <span
            class="progress"
            role="progressbar"
            aria-label={item.label}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={item.percent}
            data-testid={`${item.kind}-progress`}
          >
            <span class="bar" style={{ width: `${item.percent}%` }} />
            <span class="progress-text">{`${item.percent} %`}</span>
          </span>
        </div>
      ))}
    </div>
  );
}
