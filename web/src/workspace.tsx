// The workspace: the frame (top bar, menu, step bar, footer) around the open step's panel.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { act, addFiles, View } from "./api";
import type {
  FieldView,
  ImagesStepView,
  PlatformStepView,
  PreviewStepView,
  ProductStepView,
  ProviderCardView,
  QualityCardView,
  SpellingLineView,
  WorkView,
} from "./view";
import { ActionButton, Dropdown, MediaImage, TextInput, useUid } from "./controls";
import { dateTime, timeOnly } from "./util";

const SAVE_COLOURS: Record<string, string> = { saved: "#7df5ad", saving: "#fde68a", error: "#fca5a5" };

function StepTitle({ title, score }: { title: string; score: string }) {
  return (
    <div class="step-title">
      <h2 tabIndex={-1} data-screen-heading>
        {title}
      </h2>
      <span class="score-pill">{score}</span>
    </div>
  );
}

// --- Step 1 ---

function PlatformStep({ p }: { p: PlatformStepView }) {
  return (
    <section class="panel" data-step="platform">
      <StepTitle title={p.title} score={p.scoreLabel} />
      <div class="group-buttons">
        {p.groups.map((g) => (
          <button type="button" class={g.active ? "choice active" : "choice"} aria-pressed={g.active}
            onClick={() => act({ type: "chooseGroup", id: g.id })}>
            {g.label}
          </button>
        ))}
      </div>
      <div class="three-controls">
        <Dropdown label={p.salesMenu.label} value={p.salesMenu.value} entries={p.salesMenu.entries} testId="sales-language"
          onChoose={(value) => act({ type: "chooseSalesLanguage", value })} />
        <Dropdown label={p.platformMenu.label} value={p.platformMenu.value} entries={p.platformMenu.entries} testId="platform"
          onChoose={(id) => act({ type: "choosePlatform", id })} />
        <div class="scope-control" role="group" aria-labelledby="scope-label">
          <div class="field-label" id="scope-label">{p.scopeLabel}</div>
          <div class="scope-buttons">
            {p.scopes.map((s) => (
              <button type="button" class={s.active ? "choice active" : "choice"} aria-pressed={s.active}
                onClick={() => act({ type: "chooseScope", id: s.id })}>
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
                onClick={() => act({ type: "tickPlatform", id: tile.id })}>
                {tile.name}
              </button>
              <button type="button" class={tile.favorite ? "star active" : "star"} aria-label={tile.starLabel}
                aria-pressed={tile.favorite} onClick={() => act({ type: "starPlatform", id: tile.id })}>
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

// --- Step 2 ---

function FieldEditor({ f, s }: { f: FieldView; s: ProductStepView }) {
  const send = (text: string) => {
    if (f.kind === "projectName") act({ type: "setProjectName", text });
    else if (f.kind === "category") act({ type: "setCategoryField", key: f.key, text });
    else act({ type: "setProductField", field: f.key, text });
  };
  const suggest = () => {
    if (f.kind === "projectName") act({ type: "suggestName" });
    else if (f.key === "keywords") act({ type: "suggestKeywords" });
    else act({ type: "suggest", field: f.key });
  };
  const id = `field-${f.kind}-${f.key}`;
  return (
    <div class="field" data-field={f.key}>
      <div class="field-head">
        <label class="field-label" for={f.locked ? undefined : id} id={`${id}-label`}>{f.label}</label>
        <span class="counter" id={`${id}-count`}>{`${f.count}/${f.limit}`}</span>
        <span class="field-tools">
          {f.suggest && (
            <>
              <button type="button" class="small" title={f.kind === "product" ? s.suggestTooltip : undefined}
                aria-label={`${s.suggestLabel}: ${f.label}`} onClick={suggest}>
                {s.suggestLabel}
              </button>
              {f.kind === "product" && (
                <button type="button" class="small" disabled title={s.translateTooltip} aria-label={`${s.translateLabel}: ${f.label}`}>
                  {s.translateLabel}
                </button>
              )}
            </>
          )}
          {f.lockLabel !== null && (
            <button type="button" class={f.locked ? "small active" : "small"} aria-pressed={f.locked}
              aria-label={`${f.lockLabel}: ${f.label}`} onClick={() => act({ type: "toggleLock", field: f.key })}>
              {f.lockLabel}
            </button>
          )}
        </span>
      </div>
      {f.locked ? (
        <div class="readonly" role="textbox" aria-readonly="true" aria-labelledby={`${id}-label`}>
          {f.value === "" ? "-" : f.value}
        </div>
      ) : (
        <TextInput id={id} value={f.value} multiline={f.multiline} maxLength={f.maxLength} placeholder={f.placeholder}
          testId={`field-${f.key}`} onText={send} />
      )}
    </div>
  );
}

function ProviderCard({ c }: { c: ProviderCardView }) {
  return (
    <details class="card collapsible provider-card">
      <summary>
        <strong>{c.title}</strong>
        <span>{c.summary}</span>
        <span class="muted">{c.kind}</span>
        <span class="badges">
          {c.badges.map((b: string, i: number) => <span class={i === 1 && !c.available ? "badge warn" : "badge"}>{b}</span>)}
        </span>
      </summary>
      <div class="card-body">
        <div class="alert">{c.alert}</div>
        <p>{c.modeRow}</p>
        <p class="muted">{c.salesNote}</p>
        {c.foldersRow && <p>{c.foldersRow}</p>}
        <p>{c.providerRow}</p>
        <Dropdown label={c.providerMenu.label} value={c.providerMenu.value} entries={c.providerMenu.entries} testId="provider"
          onChoose={(id) => act({ type: "chooseProvider", id })} />
        {c.notes.map((n: string) => <p class="note">{n}</p>)}
        <button type="button" disabled={c.dryRunning} onClick={() => act({ type: "dryRun" })}>{c.dryRunLabel}</button>
        {c.dryRunResult && <p class="result-line">{c.dryRunResult}</p>}
      </div>
    </details>
  );
}

// How long typing must pause before the page asks the core for a spelling check.
const SPELLING_SETTLE_MS = 500;

function SpellingLine({ s }: { s: SpellingLineView }) {
  useEffect(() => {
    if (!s.pending) return;
    const timer = window.setTimeout(() => void act({ type: "checkSpelling" }), SPELLING_SETTLE_MS);
    return () => window.clearTimeout(timer);
  }, [s.pending, s.stamp]);
  return (
    <details class={`spelling-line${s.pending ? " pending" : ""}`} data-testid="spelling">
      <summary>
        <strong>{s.title}</strong>: <span data-testid="spelling-summary">{s.summary}</span>
      </summary>
      <ul>
        {s.words.map((w) => (
          <li key={`${w.field}:${w.offset}:${w.word}`} data-testid="spelling-word">
            <span class="muted">{w.fieldLabel}</span> <strong>{w.word}</strong>{" "}
            {w.suggestions.length === 0 && <span class="muted">({s.noSuggestion})</span>}
            {w.canUse &&
              w.suggestions.map((suggestion: string) => (
                <button type="button" class="small" title={`${s.useLabel}: ${suggestion}`}
                  onClick={() => void act({ type: "useSpelling", field: w.field, offset: w.offset, word: w.word, replacement: suggestion })}>
                  {s.useLabel} “{suggestion}”
                </button>
              ))}
            <button type="button" class="small" onClick={() => void act({ type: "addToDictionary", word: w.word })}>
              {s.addLabel}
            </button>
          </li>
        ))}
      </ul>
    </details>
  );
}

function QualityCard({ c }: { c: QualityCardView }) {
  return (
    <details class={`card collapsible quality-card status-${c.status}`}>
      <summary>
        <strong>{c.title}</strong>
        <span>{c.score}</span>
        <span class="muted">{c.reviewNote}</span>
        <span class="badges">{c.badges.map((b: string) => <span class="badge">{b}</span>)}</span>
      </summary>
      <div class="card-body">
        <p>{c.description}</p>
        <p>{c.checksRow}</p>
        <ul>{c.issues.map((m: string) => <li>{m}</li>)}</ul>
        <SpellingLine s={c.spelling} />
        <p class="note">{c.disclaimer}</p>
      </div>
    </details>
  );
}

function ProductStep({ p }: { p: ProductStepView }) {
  return (
    <section class="panel" data-step="product">
      <StepTitle title={p.title} score={p.scoreLabel} />
      <div class="three-columns">
        <Dropdown label={p.salesMenu.label} value={p.salesMenu.value} entries={p.salesMenu.entries} testId="sales-language"
          onChoose={(value) => act({ type: "chooseSalesLanguage", value })} />
        <Dropdown label={p.industryMenu.label} value={p.industryMenu.value} entries={p.industryMenu.entries} testId="industry"
          onChoose={(id) => act({ type: "chooseIndustry", id })} />
        <Dropdown label={p.subcategoryMenu.label} value={p.subcategoryMenu.value} entries={p.subcategoryMenu.entries} testId="subcategory"
          onChoose={(value) => act({ type: "chooseSubcategory", value })} />
      </div>
      <div class="two-cards">
        <ProviderCard c={p.providerCard} />
        <QualityCard c={p.qualityCard} />
      </div>
      <div class="form">
        {p.fields.map((f) => <FieldEditor key={f.key} f={f} s={p} />)}
      </div>
      <details class="card collapsible brand">
        <summary><strong>{p.brandTitle}</strong></summary>
        <div class="form">
          {p.brandFields.map((f) => <FieldEditor key={f.kind + f.key} f={f} s={p} />)}
        </div>
      </details>
    </section>
  );
}

// --- Step 3 ---

function ImagesStep({ p }: { p: ImagesStepView }) {
  const [progress, setProgress] = useState<[number, number] | null>(null);
  const [dragging, setDragging] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const send = (files: File[]) => {
    if (files.length === 0) return;
    setProgress([0, files.length]);
    addFiles(files, (done, total) => setProgress([done, total])).finally(() => setProgress(null));
  };
  const pick = (event: Event) => {
    const picked = event.currentTarget as HTMLInputElement;
    const files = Array.from(picked.files || []);
    picked.value = "";
    send(files);
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    send(Array.from(event.dataTransfer?.files || []));
  };
  return (
    <section class="panel" data-step="images">
      <StepTitle title={p.title} score={p.scoreLabel} />
      <p class="note">{p.note}</p>
      {p.requirements.length > 0 && (
        <div class="rules-box">
          <h3>{p.rulesTitle}</h3>
          {p.requirements.map((m: string) => <div class="rule">{m}</div>)}
        </div>
      )}
      <div class={dragging ? "drop-box dragging" : "drop-box"} role="group" aria-label={p.dropLabel}
        onDragOver={(event) => {
          event.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={drop}>
        <input ref={input} type="file" multiple accept="image/*,video/*" hidden tabIndex={-1} data-testid="media-input"
          onChange={pick} />
        <strong>{p.uploadLabel}</strong>
        <button type="button" class="primary" data-testid="choose-files" onClick={() => input.current?.click()}>
          {p.chooseLabel}
        </button>
        <span class="muted" data-testid="media-count" aria-live="polite">{p.countLine}</span>
        {progress && (
          <span class="progress" data-testid="upload-progress">
            <span class="bar" style={{ width: `${(100 * progress[0]) / Math.max(progress[1], 1)}%` }} />
            <span class="progress-text">{`${progress[0]}/${progress[1]}`}</span>
          </span>
        )}
      </div>
      <div class="counters">
        {p.counters.map((c) => (
          <span class={c.missing ? "counter-chip missing" : c.full ? "counter-chip full" : "counter-chip"} data-role={c.role}>
            {c.text}
          </span>
        ))}
      </div>
      <div class="media-grid">
        {p.items.map((item) => (
          <div class="media-card" key={item.id} data-image-id={item.id}>
            {item.video ? (
              <div class="video-box">VIDEO<br />{item.name}</div>
            ) : (
              <MediaImage src={item.url} alt={item.name} lazy />
            )}
            <strong class="media-name">{item.name}</strong>
            <div class="role-buttons" role="group" aria-label={item.name}>
              {item.roles.map((r) => (
                <button type="button" class={r.active ? "role active" : "role"} data-role={r.role} aria-pressed={r.active}
                  onClick={() => act({ type: "toggleRole", imageId: item.id, role: r.role })}>
                  {r.label}
                </button>
              ))}
            </div>
            <button type="button" class="danger small" aria-label={`${p.removeLabel}: ${item.name}`}
              onClick={() => act({ type: "removeImage", imageId: item.id })}>
              {p.removeLabel}
            </button>
          </div>
        ))}
      </div>
    </section>
  );
}

// --- Step 4 ---

function PreviewStep({ p }: { p: PreviewStepView }) {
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
                <button type="button" class="small fix" onClick={() => act({ type: "setStep", step: issue.step })}>
                  {card.fixLabel}
                </button>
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
                aria-pressed={thumb.active} onClick={() => act({ type: "selectPreviewImage", imageId: thumb.id })}>
                {thumb.video ? "▾¶" : <MediaImage src={thumb.url} alt="" />}
              </button>
            ))}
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
                    onClick={() => act({ type: "toggleVersionPreview", id: v.id })}>
                    {v.open ? p.hideVersionLabel : p.showVersionLabel}
                  </button>
                  <button type="button" class="small" aria-label={`${p.restoreLabel}: ${dateTime(v.at)}`}
                    onClick={() => act({ type: "restoreVersion", id: v.id })}>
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

// --- Frame ---

export function Workspace({ view, work: w }: { view: View; work: WorkView }) {
  const t = view.texts;
  const actionArea = useRef<HTMLDivElement>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const importInput = useRef<HTMLInputElement>(null);
  const menuId = useUid("workspace-menu");
  // The menu is a disclosure: a press outside the action area closes it, and so does Escape,
  // which gives the focus back to the Menu button. The handlers are in place when the menu
  // is drawn, so that an Escape pressed at once is not lost.
  useLayoutEffect(() => {
    if (!w.menuOpen) return;
    const down = (event: PointerEvent) => {
      if (actionArea.current && !actionArea.current.contains(event.target as Node)) act({ type: "closeMenu" });
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      act({ type: "closeMenu" });
      menuButton.current?.focus();
    };
    document.addEventListener("pointerdown", down);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("pointerdown", down);
      document.removeEventListener("keydown", key);
    };
  }, [w.menuOpen]);
  const importFile = async (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const file = input.files && input.files[0];
    input.value = "";
    if (file) act({ type: "importProject", text: await file.text() });
  };
  const save = w.save;
  const saveLine = save.text + (save.lastSaved ? ` • ${save.lastSavedLabel}: ${timeOnly(save.lastSaved)}` : "");
  // The top bar's own buttons, reached through the menu in a narrow window, close it first:
  // they act as they do in the top bar.
  const leaveMenuFor = (action: Record<string, unknown>) => {
    act({ type: "closeMenu" });
    act(action);
  };
  const menuItem = (id: string) => {
    if (id === "import") importInput.current?.click();
    else act({ type: id === "backup" ? "backup" : id === "hub" ? "openMenuHub" : "openSupport" });
  };
  return (
    <div class="workspace">
      <header class="top-bar">
        <div class="top-links">
          <button type="button" class="link-button" onClick={() => act({ type: "openHub" })}>{w.hubLink}</button>
          <button type="button" class="link-button" onClick={() => act({ type: "closeProject" })}>{w.recentLink}</button>
        </div>
        <div class="top-main">
          <div class="brand-block">
            <h1 class="app-title">{t.title}</h1>
            <p class="slogan">{t.slogan}</p>
            <p class="project-title" title={w.projectName}>{w.projectName}</p>
            <p class="save-line" data-testid="save-status" data-status={save.status}
              style={{ color: SAVE_COLOURS[save.status] }}>
              <span class="save-dot" aria-hidden="true">●</span>
              <span class="save-text">{saveLine}</span>
            </p>
          </div>
          <button type="button" class="score-button" data-testid="score-button" onClick={() => act({ type: "setStep", step: 3 })}>
            <span class="score-label">{`${w.scoreButton.label} `}</span>
            <strong>{w.scoreButton.value}</strong>
          </button>
          <div class="action-area" ref={actionArea}>
            <ActionButton class="primary wide-only" onAct={() => act({ type: "newProject" })}>{w.newProjectLabel}</ActionButton>
            <button type="button" class="wide-only" onClick={() => act({ type: "save" })}>{w.saveLabel}</button>
            <button type="button" ref={menuButton} class="menu-button" aria-expanded={w.menuOpen} aria-controls={menuId}
              onClick={() => act({ type: "toggleMenu" })}>
              {w.menuLabel}
            </button>
            {w.menuOpen && (
              <div class="menu" id={menuId} role="group" aria-label={w.menuLabel}>
                {/* In a narrow window the top bar is one row: its links and buttons move here. */}
                <div class="narrow-only menu-section">
                  <button type="button" onClick={() => leaveMenuFor({ type: "closeProject" })}>{w.recentLink}</button>
                  <ActionButton class="primary" onAct={() => leaveMenuFor({ type: "newProject" })}>{w.newProjectLabel}</ActionButton>
                  <button type="button" onClick={() => leaveMenuFor({ type: "save" })}>{w.saveLabel}</button>
                </div>
                <Dropdown value={view.lang} entries={view.languages} testId="menu-language"
                  onChoose={(code) => act({ type: "setInterfaceLanguage", code })} />
                {w.menu.map((item) => (
                  <button type="button" data-menu={item.id} onClick={() => menuItem(item.id)}>
                    {item.label}
                  </button>
                ))}
                <input ref={importInput} type="file" accept=".kpublish,.json" hidden tabIndex={-1} data-testid="import-input"
                  onChange={importFile} />
              </div>
            )}
          </div>
        </div>
        <nav class="step-bar" aria-label={w.stepsLabel}>
          {w.steps.map((label: string, i: number) => (
            <button type="button" class={i === w.step ? "step active" : "step"} aria-current={i === w.step ? "step" : undefined}
              aria-label={label} onClick={() => act({ type: "setStep", step: i })}>
              <span class="step-number" aria-hidden="true">{`${i + 1}`}</span>
              <span class="step-label" aria-hidden="true">{label}</span>
            </button>
          ))}
        </nav>
      </header>
      <main class="step-panel" key={`${w.projectId}-${w.step}`}>
        {w.platform && <PlatformStep p={w.platform} />}
        {w.product && <ProductStep p={w.product} />}
        {w.images && <ImagesStep p={w.images} />}
        {w.preview && <PreviewStep p={w.preview} />}
      </main>
      <footer class="footer">
        <button type="button" disabled={w.step === 0} onClick={() => act({ type: "setStep", step: w.step - 1 })}>{w.backLabel}</button>
        <button type="button" class="primary" disabled={w.step === 3} onClick={() => act({ type: "setStep", step: w.step + 1 })}>{w.nextLabel}</button>
      </footer>
    </div>
  );
}
