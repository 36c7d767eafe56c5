// Step 4: the preview of the listing, the export and its history.

import { useEffect, useRef } from "preact/hooks";
import { act } from "../api";
import { landOn } from "../fix_focus";
import type { PreviewStepView } from "../view";
import { ActionButton, MediaImage } from "../controls";
import { dateTime } from "../util";
import { StepTitle } from "./shared";

export function PreviewStep({ p }: { p: PreviewStepView }) {
  const area = useRef<HTMLDivElement>(null);
  const result = useRef<HTMLDivElement>(null);
  // The export runs in the core beside the user's edits; its bar is the long-work bar. The
  // export area comes into view at once, whichever button started it.
  const exportPack = () => {
    area.current?.scrollIntoView({ block: "nearest", behavior: "smooth" });
    act({ type: "export" });
  };
  const r = p.result;
  // A new result shows itself where the user looks.
  const shownResult = useRef(r ? `${r.fileName} ${r.createdAt}` : "");
  useEffect(() => {
    const now = r ? `${r.fileName} ${r.createdAt}` : "";
    if (now !== "" && now !== shownResult.current) {
      result.current?.scrollIntoView({ block: "nearest", behavior: "smooth" });
    }
    shownResult.current = now;
  }, [r?.fileName, r?.createdAt]);
  const card = p.scoreCard;
  const media = p.listing.media;
  return (
    <section class="panel" data-step="preview">
      <div class="title-row">
        <StepTitle title={p.title} score={p.scoreLabel} />
        <div class="title-actions">
          <ActionButton onAct={() => act({ type: "htmlPreview" })}>{p.previewLabel}</ActionButton>
          <ActionButton class="primary" onAct={exportPack}>{p.exportLabel}</ActionButton>
          <ActionButton onAct={() => act({ type: "openPlatformLink" })}>{p.linkLabel}</ActionButton>
        </div>
      </div>
      <div class={`card score-card verdict-${card.verdict}`} data-testid="score-card">
        <h3>{card.headline}</h3>
        <div class="score-parts">
          {card.parts.map((part) => (
            <div class="score-part"><span>{part.label}</span><strong>{part.value}</strong></div>
          ))}
        </div>
        {card.issues.length > 0 ? (
          <>
            <h4>{card.issuesTitle}</h4>
            {card.issues.map((issue) => (
              <div class="issue" style={{ color: issue.colour }}>
                <button type="button" class="small fix" onClick={() => {
                  landOn(issue.target, issue.step);
                  void act(issue.fix);
                }}>
                  {card.fixLabel}
                </button>
                <span class={`severity severity-${issue.severity}`}>
                  <span aria-hidden="true">{issue.severity === "error" ? "✖" : issue.severity === "info" ? "ℹ" : "▲"}</span>
                  {` ${issue.severityLabel}:`}
                </span>
                <span>{issue.message}</span>
              </div>
            ))}
          </>
        ) : (
          <p class="ready-line">{card.readyLine}</p>
        )}
      </div>
      <div class="listing">
        <div class="listing-media">
          <div class="main-media">
            {media.main === null ? (
              <div class="video-box">{media.noImages}</div>
            ) : media.main.video ? (
              <div class="video-box">VIDEO</div>
            ) : (
              <MediaImage src={media.main.url} alt="" />
            )}
          </div>
          <div class="thumbs">
            {media.thumbs.map((thumb) => (
              <button type="button" class={thumb.active ? "thumb active" : "thumb"} aria-label={thumb.label}
                aria-pressed={thumb.active} onClick={() => act(thumb.select)}>
                {thumb.video ? "▾¶" : <MediaImage src={thumb.url} alt="" />}
              </button>
            ))}
            {media.moreThumbs && <span class="muted more-thumbs">{media.moreThumbs}</span>}
          </div>
          <p class="muted">{media.hint}</p>
        </div>
        <div class="listing-text">
          <h3>{p.listing.title}</h3>
          <p>{p.listing.summary}</p>
          <div class="tags">{p.listing.tags.map((tag: string) => <span class="tag">{tag}</span>)}</div>
        </div>
      </div>
      <div class="card export-area" ref={area}>
        <p>{p.outputLine}</p>
        <label class="switch" data-testid="spelling-report">
          <input type="checkbox" checked={p.spellingReport.on}
            onChange={(e) => void act({ type: "setSpellingReport", on: (e.target as HTMLInputElement).checked })} />
          {" "}{p.spellingReport.label}
        </label>
        <label class="switch" data-testid="export-originals">
          <input type="checkbox" checked={p.originals.on}
            onChange={(e) => void act({ type: "setExportOriginals", on: (e.target as HTMLInputElement).checked })} />
          {" "}{p.originals.label}
        </label>
        <ActionButton class="primary" onAct={exportPack}>{p.exportLabel}</ActionButton>
        {p.message !== "" && <p class="message" data-testid="message" role="status">{p.message}</p>}
        {r && (
          <div class="result-panel" data-testid="result-panel" ref={result}>
            <h3>{r.title}</h3>
            <p>{r.hint}</p>
            <button type="button" onClick={() => act({ type: "copyFileName" })}>{r.copyLabel}</button>
            <p>{r.locationLabel}: {r.location}</p>
            <dl>
              <dt>{r.fileNameLabel}</dt><dd data-testid="result-file">{r.fileName}</dd>
              <dt>{r.createdAtLabel}</dt><dd>{dateTime(r.createdAt)}</dd>
              <dt>{r.scoreLabel}</dt><dd>{r.score}</dd>
              <dt>{r.platformsLabel}</dt><dd>{r.platforms}</dd>
            </dl>
            <ActionButton onAct={exportPack}>{r.reExportLabel}</ActionButton>
          </div>
        )}
      </div>
      <details class="card collapsible">
        <summary><strong>{p.treeTitle}</strong></summary>
        <pre class="tree">{p.tree.join("\n")}</pre>
      </details>
      <div class="two-columns">
        <div class="card" data-testid="version-history">
          <h3>{p.versionTitle}</h3>
          {p.versions.length === 0 && <p class="muted">{p.noVersions}</p>}
          {p.versions.map((v) => (
            <div class="history-entry" data-version-id={v.id}>
              <div class="history-line">
                <span>
                  <strong>{dateTime(v.at)}</strong>
                  <span class="muted">{` — ${v.label}`}</span>
                </span>
                <span class="history-tools">
                  <button type="button" class="small" aria-expanded={v.open}
                    aria-label={`${v.open ? p.hideVersionLabel : p.showVersionLabel}: ${dateTime(v.at)}`}
                    onClick={() => act(v.toggle)}>
                    {v.open ? p.hideVersionLabel : p.showVersionLabel}
                  </button>
                  <button type="button" class="small" aria-label={`${p.restoreLabel}: ${dateTime(v.at)}`}
                    onClick={() => act(v.restore)}>
                    {p.restoreLabel}
                  </button>
                </span>
              </div>
              {v.open && p.versionTexts && (
                <dl class="version-texts">
                  {p.versionTexts.map((t) => (
                    <>
                      <dt>{t.label}</dt>
                      <dd>{t.value === "" ? "-" : t.value}</dd>
                    </>
                  ))}
                </dl>
              )}
            </div>
          ))}
        </div>
        <div class="card">
          <h3>{p.exportTitle}</h3>
          {p.exports.map((e) => (
            <div class="export-row">
              <ActionButton class="small" ariaLabel={`${p.reExportLabel}: ${e.fileName}`} onAct={exportPack}>{p.reExportLabel}</ActionButton>
              <div>
                <strong>{e.fileName}</strong>
                <div class="muted">{`${dateTime(e.at)} • ${e.platforms} • ${e.score} / 100`}</div>
              </div>
            </div>
          ))}
        </div>
      </div>
    </section>
  );
}
