// Step 3: the pictures and videos, their roles and the slot checks.

import { useRef, useState } from "preact/hooks";
import { act, addFiles } from "../api";
import type { Action, ImagesStepView } from "../view";
import { MediaImage } from "../controls";
import { StepTitle } from "./shared";

export function ImagesStep({ p }: { p: ImagesStepView }) {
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
            {item.missing ? (
              <div class="missing-box" data-testid="media-missing">{item.missingText}</div>
            ) : item.video ? (
              <div class="video-box">VIDEO<br />{item.name}</div>
            ) : (
              <MediaImage src={item.url} alt={item.name} lazy />
            )}
            <strong class="media-name">{item.name}</strong>
            <div class="role-buttons" role="group" aria-label={item.name}>
              {item.roles.map((r) => (
                <button type="button" class={r.active ? "role active" : "role"} data-role={r.role} aria-pressed={r.active}
                  onClick={() => act(r.toggle)}>
                  {r.label}
                </button>
              ))}
            </div>
            <button type="button" class="danger small" aria-label={`${p.removeLabel}: ${item.name}`}
              onClick={() => act(item.remove)}>
              {p.removeLabel}
            </button>
          </div>
        ))}
      </div>
      {p.more && <ShowMore more={p.more} />}
    </section>
  );
}

// The next page of the project's items.
function ShowMore({ more }: { more: { label: string; action: Action } }) {
  return (
    <button type="button" class="ghost show-more" data-testid="show-more-media" onClick={() => act(more.action)}>
      {more.label}
    </button>
  );
}
