// Step 1: the platform, its group and scope, and the sales language.

import { act } from "../api";
import type { PlatformStepView } from "../view";
import { Dropdown } from "../controls";
import { StepTitle } from "./shared";

export function PlatformStep({ p }: { p: PlatformStepView }) {
  return (
    <section class="panel" data-step="platform">
      <StepTitle title={p.title} score={p.scoreLabel} />
      <div class="group-buttons">
        {p.groups.map((g) => (
          <button type="button" class={g.active ? "choice active" : "choice"} aria-pressed={g.active}
            onClick={() => act(g.action)}>
            {g.label}
          </button>
        ))}
      </div>
      <div class="three-controls">
        <Dropdown label={p.salesMenu.label} value={p.salesMenu.value} entries={p.salesMenu.entries} testId="sales-language"
          onChoose={(entry) => act(entry.action)} />
        <Dropdown label={p.platformMenu.label} value={p.platformMenu.value} entries={p.platformMenu.entries} testId="platform"
          onChoose={(entry) => act(entry.action)} />
        <div class="scope-control" role="group" aria-labelledby="scope-label">
          <div class="field-label" id="scope-label">{p.scopeLabel}</div>
          <div class="scope-buttons">
            {p.scopes.map((s) => (
              <button type="button" class={s.active ? "choice active" : "choice"} aria-pressed={s.active}
                onClick={() => act(s.action)}>
                {s.label}
              </button>
            ))}
          </div>
        </div>
      </div>
      {p.tiles && (
        <div class="platform-grid">
          {p.tiles.map((tile) => (
            <div class={tile.highlighted ? "tile active" : "tile"} data-platform={tile.id}>
              <button type="button" class="tile-name" disabled={tile.disabled} aria-pressed={tile.highlighted}
                onClick={() => act(tile.tick)}>
                {tile.name}
              </button>
              <button type="button" class={tile.favorite ? "star active" : "star"} aria-label={tile.starLabel}
                aria-pressed={tile.favorite} onClick={() => act(tile.star)}>
                ★
              </button>
            </div>
          ))}
        </div>
      )}
      <p class="info-line" data-testid="selected-platforms">{p.selectedLine}</p>
      <p class="info-line" data-testid="common-limit">{p.limitLine}</p>
      <div class="rules-box">
        <h3>{p.rulesTitle}</h3>
        {p.rules.map((rule: string) => <div class="rule">{rule}</div>)}
      </div>
    </section>
  );
}
