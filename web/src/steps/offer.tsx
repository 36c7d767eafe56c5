// The product step's Offer card: price, stock and identifiers, a searchable currency, and the
// variant table, every cell an input reachable by Tab and announced with its column and row.

import { act, actWithText } from "../api";
import type { OfferCardView, OfferInputView, VariantTableView } from "../view";
import { Dropdown, TextInput } from "../controls";

const CURRENCY_LIST_ID = "offer-currencies";

function OfferInput({ f, list }: { f: OfferInputView; list?: string }) {
  const id = `offer-${f.key}`;
  const hintId = `${id}-hint`;
  return (
    <div class="field" data-offer-field={f.key}>
      <label class="field-label" for={id}>{f.label}</label>
      <TextInput id={id} value={f.value} inputMode={f.inputMode} list={list} invalid={f.invalid}
        describedBy={f.hint ? hintId : undefined} testId={id} onText={(text) => actWithText(f.edit, text)} />
      {f.hint && (
        <p class={f.invalid ? "note warn" : "note"} id={hintId} aria-live="polite">{f.hint}</p>
      )}
    </div>
  );
}

function VariantTable({ t }: { t: VariantTableView }) {
  return (
    <div class="variant-table">
      <div class="three-columns">
        {t.options.map((o) => <OfferInput key={o.key} f={o} />)}
        {t.addOption && (
          <button type="button" class="small" data-testid="variant-add-option" onClick={() => act(t.addOption!)}>
            {t.addOptionLabel}
          </button>
        )}
      </div>
      <div class="table-scroll">
        <table data-testid="variant-table">
          <caption>{t.title}</caption>
          <thead>
            <tr>
              {t.columns.map((c) => <th scope="col">{c}</th>)}
              <th scope="col">{t.actionsLabel}</th>
            </tr>
          </thead>
          <tbody>
            {t.rows.map((row, r) => (
              <tr key={r} data-testid="variant-row">
                {row.cells.map((cell) => (
                  <td>
                    <TextInput value={cell.value} ariaLabel={cell.label} inputMode={cell.inputMode} invalid={cell.invalid}
                      testId={`variant-${r}-${cell.key}`} onText={(text) => actWithText(cell.edit, text)} />
                  </td>
                ))}
                <td class="row-tools">
                  <button type="button" class="small" disabled={!row.moveUp} aria-label={`${t.upLabel}: ${row.label}`}
                    onClick={() => row.moveUp && act(row.moveUp)}>↑</button>
                  <button type="button" class="small" disabled={!row.moveDown} aria-label={`${t.downLabel}: ${row.label}`}
                    onClick={() => row.moveDown && act(row.moveDown)}>↓</button>
                  <button type="button" class="small" aria-label={`${t.removeLabel}: ${row.label}`}
                    onClick={() => act(row.remove)}>{t.removeLabel}</button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <button type="button" class="small" data-testid="variant-add-row" onClick={() => act(t.addRow)}>{t.addRowLabel}</button>
    </div>
  );
}

export function OfferCard({ c }: { c: OfferCardView }) {
  return (
    <details class="card collapsible offer-card" data-testid="offer-card">
      <summary><strong>{c.title}</strong></summary>
      <div class="card-body">
        <datalist id={CURRENCY_LIST_ID}>
          {c.currencies.map((cur) => <option value={cur.code} label={cur.label}>{cur.label}</option>)}
        </datalist>
        <div class="form offer-fields">
          {c.fields.map((f) => <OfferInput key={f.key} f={f} list={f.key === "currency" ? CURRENCY_LIST_ID : undefined} />)}
          <Dropdown label={c.conditionMenu.label} value={c.conditionMenu.value} entries={c.conditionMenu.entries}
            testId="offer-condition" onChoose={(entry) => act(entry.action)} />
          <Dropdown label={c.weightUnitMenu.label} value={c.weightUnitMenu.value} entries={c.weightUnitMenu.entries}
            testId="offer-weight-unit" onChoose={(entry) => act(entry.action)} />
        </div>
        <VariantTable t={c.variants} />
      </div>
    </details>
  );
}
