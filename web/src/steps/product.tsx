// Step 2: the product fields, the draft helpers, the spelling lines and the quality card.

import { useEffect } from "preact/hooks";
import { act, actWithText } from "../api";
import type {
  FieldView,
  ProductStepView,
  ProviderCardView,
  QualityCardView,
  SpellingLineView,
} from "../view";
import { Dropdown, TextInput } from "../controls";
import { StepTitle } from "./shared";
import { OfferCard } from "./offer";

// The one visible line that says why the Translate buttons wait; each button points to it.
const TRANSLATE_REASON_ID = "translate-reason";

function FieldEditor({ f, s }: { f: FieldView; s: ProductStepView }) {
  const send = (text: string) => actWithText(f.edit, text);
  const suggest = f.suggest;
  const lock = f.lock;
  const id = `field-${f.kind}-${f.key}`;
  return (
    <div class="field" data-field={f.key}>
      <div class="field-head">
        <label class="field-label" for={f.locked ? undefined : id} id={`${id}-label`}>{f.label}</label>
        <span class="counter" id={`${id}-count`}>{`${f.count}/${f.limit}`}</span>
        <span class="field-tools">
          {suggest && (
            <>
              <button type="button" class="small" title={f.kind === "product" ? s.suggestTooltip : undefined}
                aria-label={`${s.suggestLabel}: ${f.label}`} onClick={() => act(suggest)}>
                {s.suggestLabel}
              </button>
              {f.kind === "product" && (
                <button type="button" class="small" disabled title={s.translateTooltip} aria-label={`${s.translateLabel}: ${f.label}`}
                  aria-describedby={TRANSLATE_REASON_ID}>
                  {s.translateLabel}
                </button>
              )}
            </>
          )}
          {f.lockLabel !== null && lock && (
            <button type="button" class={f.locked ? "small active" : "small"} aria-pressed={f.locked}
              aria-label={`${f.lockLabel}: ${f.label}`} onClick={() => act(lock)}>
              {f.lockLabel}
            </button>
          )}
        </span>
      </div>
      {f.locked ? (
        <div class="readonly" role="textbox" aria-readonly="true" aria-labelledby={`${id}-label`}
          aria-describedby={`${id}-count`}>
          {f.value === "" ? "-" : f.value}
        </div>
      ) : (
        <TextInput id={id} value={f.value} multiline={f.multiline} maxLength={f.maxLength} placeholder={f.placeholder}
          testId={`field-${f.key}`} describedBy={`${id}-count`} onText={send} />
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
          onChoose={(entry) => act(entry.action)} />
        {c.notes.map((n: string) => <p class="note">{n}</p>)}
        <button type="button" disabled={c.dryRunning} onClick={() => act({ type: "dryRun" })}>{c.dryRunLabel}</button>
        {c.dryRunResult && <p class="result-line" title={c.dryRunCodes ?? undefined}>{c.dryRunResult}</p>}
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
              w.suggestions.map((suggestion) => (
                <button type="button" class="small" title={`${s.useLabel}: ${suggestion.label}`}
                  onClick={() => void act(suggestion.action)}>
                  {s.useLabel} “{suggestion.label}”
                </button>
              ))}
            <button type="button" class="small" onClick={() => void act(w.add)}>
              {s.addLabel}
            </button>
          </li>
        ))}
        {s.moreWords && <li class="muted" data-testid="spelling-more">{s.moreWords}</li>}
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

export function ProductStep({ p }: { p: ProductStepView }) {
  return (
    <section class="panel" data-step="product">
      <StepTitle title={p.title} score={p.scoreLabel} />
      <div class="three-columns">
        <Dropdown label={p.salesMenu.label} value={p.salesMenu.value} entries={p.salesMenu.entries} testId="sales-language"
          onChoose={(entry) => act(entry.action)} />
        <Dropdown label={p.industryMenu.label} value={p.industryMenu.value} entries={p.industryMenu.entries} testId="industry"
          onChoose={(entry) => act(entry.action)} />
        <Dropdown label={p.subcategoryMenu.label} value={p.subcategoryMenu.value} entries={p.subcategoryMenu.entries} testId="subcategory"
          onChoose={(entry) => act(entry.action)} />
      </div>
      <div class="two-cards">
        <ProviderCard c={p.providerCard} />
        <QualityCard c={p.qualityCard} />
      </div>
      <p class="note translate-reason" id={TRANSLATE_REASON_ID}>{p.translateTooltip}</p>
      <div class="form">
        {p.fields.map((f) => <FieldEditor key={f.key} f={f} s={p} />)}
      </div>
      <OfferCard c={p.offerCard} />
      <details class="card collapsible brand">
        <summary><strong>{p.brandTitle}</strong></summary>
        <div class="form">
          {p.brandFields.map((f) => <FieldEditor key={f.kind + f.key} f={f} s={p} />)}
        </div>
      </details>
    </section>
  );
}
