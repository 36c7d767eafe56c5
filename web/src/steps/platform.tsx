// Step 1: the platform, its group and scope, and the sales language.

import { useRef, useState } from "preact/hooks";
import { act } from "../api";
import type { PlatformStepView, PlatformTile, TileGroup } from "../view";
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
      {p.tiles && <PlatformGrid p={p} groups={[{ id: "", heading: "", tiles: p.tiles }]} />}
      {p.tileGroups && <PlatformGrid p={p} groups={p.tileGroups} />}
      <p class="info-line" data-testid="selected-platforms">{p.selectedLine}</p>
      <p class="info-line" data-testid="common-limit">{p.limitLine}</p>
      <div class="rules-box">
        <h3>{p.rulesTitle}</h3>
        {p.rules.map((rule: string) => <div class="rule">{rule}</div>)}
      </div>
    </section>
  );
}

// The tiles are one Tab stop (a grid: each tile a row of its name and its star): the arrow
// keys move inside, Left and Right through the cells in reading order, Up and Down to the
// tile above or below, Home and End to the first and last; Tab leaves the grid. In a scope
// across groups each group's tiles follow a heading row with the group's count of ticks.
function PlatformGrid({ p, groups }: { p: PlatformStepView; groups: TileGroup[] }) {
  const tiles = groups.flatMap((g) => g.tiles);
  const grid = useRef<HTMLDivElement>(null);
  const [current, setCurrent] = useState<string | null>(null);
  const cellKey = (tile: PlatformTile, cell: "name" | "star") => `${tile.id}:${cell}`;
  // The cell that takes the Tab stop: the last one focused, while it can still take focus.
  const reachable = (key: string) => {
    const [id, cell] = key.split(":");
    const tile = tiles.find((t) => t.id === id);
    return tile !== undefined && (cell === "star" || !tile.disabled);
  };
  const first = tiles.length > 0 ? cellKey(tiles[0], tiles[0].disabled ? "star" : "name") : null;
  const stop = current !== null && reachable(current) ? current : first;
  const onKey = (event: KeyboardEvent) => {
    const cells = Array.from(grid.current?.querySelectorAll<HTMLButtonElement>("button:not([disabled])") ?? []);
    const at = cells.indexOf(document.activeElement as HTMLButtonElement);
    if (at < 0) return;
    let next = -1;
    if (event.key === "ArrowRight") next = Math.min(at + 1, cells.length - 1);
    else if (event.key === "ArrowLeft") next = Math.max(at - 1, 0);
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = cells.length - 1;
    else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      // The nearest cell of the row of tiles below (above), by where it is drawn.
      const here = cells[at].getBoundingClientRect();
      const down = event.key === "ArrowDown";
      let best = Infinity;
      cells.forEach((cell, i) => {
        const box = cell.getBoundingClientRect();
        const rowGap = down ? box.top - here.bottom : here.top - box.bottom;
        if (rowGap < -1) return;
        const score = rowGap * 1000 + Math.abs(box.left - here.left);
        if (score < best) {
          best = score;
          next = i;
        }
      });
    } else return;
    event.preventDefault();
    if (next >= 0) cells[next].focus();
  };
  return (
    <div class="platform-grid" role="grid" aria-label={p.platformMenu.label} ref={grid} onKeyDown={onKey}
      onFocusIn={(event: FocusEvent) => {
        const key = (event.target as HTMLElement).dataset.cell;
        if (key) setCurrent(key);
      }}>
      {groups.map((g) => (
        <div role="rowgroup" class="tile-group" data-group={g.id || undefined}>
          {g.heading && (
            <div role="row" class="tile-group-heading">
              <span role="columnheader" aria-colspan={2}>{g.heading}</span>
            </div>
          )}
          {g.tiles.map((tile) => <Tile tile={tile} stop={stop} cellKey={cellKey} />)}
        </div>
      ))}
    </div>
  );
}

function Tile({ tile, stop, cellKey }: {
  tile: PlatformTile;
  stop: string | null;
  cellKey: (tile: PlatformTile, cell: "name" | "star") => string;
}) {
  return (
    <div class={tile.highlighted ? "tile active" : "tile"} data-platform={tile.id} role="row">
      <span role="gridcell" class="cell cell-name">
        <button type="button" class="tile-name" disabled={tile.disabled} aria-pressed={tile.highlighted}
          data-cell={cellKey(tile, "name")} tabIndex={stop === cellKey(tile, "name") ? 0 : -1}
          onClick={() => act(tile.tick)}>
          {tile.name}
        </button>
      </span>
      <span role="gridcell" class="cell">
        <button type="button" class={tile.favorite ? "star active" : "star"} aria-label={tile.starLabel}
          aria-pressed={tile.favorite} data-cell={cellKey(tile, "star")}
          tabIndex={stop === cellKey(tile, "star") ? 0 : -1} onClick={() => act(tile.star)}>
          ★
        </button>
      </span>
    </div>
  );
}
