// The small controls every screen uses: the debounced action button, the dropdown, the
// row-actions menu and the text input that keeps what the user types.

import { ComponentChildren } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { busy, mediaAddress } from "./api";

const DEBOUNCE_MS = 350;

// Acts on a click and on the end of a touch; a press within 350 ms of the last accepted one
// is ignored, so that a tap giving both events acts once.
export function ActionButton(props: {
  onAct: () => void;
  class?: string;
  disabled?: boolean;
  title?: string;
  children: ComponentChildren;
}) {
  const last = useRef(-Infinity);
  const press = (event: Event) => {
    const now = performance.now();
    if (now - last.current < DEBOUNCE_MS) return;
    last.current = now;
    event.preventDefault();
    props.onAct();
  };
  const label = typeof props.children === "string" ? props.children : undefined;
  return (
    <button
      type="button"
      class={props.class}
      disabled={props.disabled}
      title={props.title}
      aria-label={label}
      onClick={press}
      onTouchEnd={press}
    >
      {props.children}
    </button>
  );
}

type Entry = { id: string; label: string };

// Closes a popup on a pointer press outside `ref` and on Escape. The listeners go in as the
// popup is drawn, not after the next frame: a key pressed right after opening still counts.
function useDismiss(open: boolean, ref: { current: HTMLElement | null }, close: () => void) {
  useLayoutEffect(() => {
    if (!open) return;
    const down = (event: PointerEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) close();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    document.addEventListener("pointerdown", down);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("pointerdown", down);
      document.removeEventListener("keydown", key);
    };
  }, [open]);
}

export function Dropdown(props: {
  label?: string;
  value: string;
  entries: Entry[];
  onChoose: (id: string) => void;
  testId?: string;
}) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(open, ref, () => setOpen(false));
  const chosen = props.entries.find((e) => e.id === props.value);
  return (
    <div class="dropdown" ref={ref} data-testid={props.testId}>
      {props.label !== undefined && <div class="field-label">{props.label}</div>}
      <button type="button" class="dropdown-button" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>{chosen ? chosen.label : props.value}</span>
        <span class="caret">▾</span>
      </button>
      {open && (
        <div class="dropdown-list" role="listbox">
          {props.entries.map((e) => (
            <button
              type="button"
              role="option"
              aria-selected={e.id === props.value}
              class={e.id === props.value ? "dropdown-entry active" : "dropdown-entry"}
              onClick={() => {
                setOpen(false);
                props.onChoose(e.id);
              }}
            >
              {e.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

// Placement of the row-actions menu in window coordinates so that it stays on screen.
export function rowMenuPosition(button: DOMRect, width: number, height: number) {
  const left = Math.min(Math.max(button.right - 190, 10), width - 200);
  const top = Math.min(Math.max(button.bottom + 8, 10), height - 160);
  return { left, top };
}

export function RowMenu(props: { label: string; entries: Entry[]; onChoose: (id: string) => void }) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ left: 0, top: 0 });
  const ref = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  useDismiss(open, ref, () => setOpen(false));
  const toggle = () => {
    if (!open && button.current) {
      setPlace(rowMenuPosition(button.current.getBoundingClientRect(), window.innerWidth, window.innerHeight));
    }
    setOpen(!open);
  };
  return (
    <div class="row-actions" ref={ref}>
      <button type="button" ref={button} class="row-actions-button" onClick={toggle}>
        {props.label + " ▾"}
      </button>
      {open && (
        <div class="row-menu" role="menu" style={{ left: `${place.left}px`, top: `${place.top}px` }}>
          {props.entries.map((e) => (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                props.onChoose(e.id);
              }}
            >
              {e.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

// A text input whose text belongs to the user while it has the focus: every keystroke goes
// to the core, but answers never overwrite the text being typed or move the caret. Once the
// focus leaves, the core's text shows again.
export function TextInput(props: {
  value: string;
  onText: (text: string) => void;
  multiline?: boolean;
  maxLength?: number | null;
  placeholder?: string;
  testId?: string;
}) {
  const [local, setLocal] = useState(props.value);
  const focused = useRef(false);
  const ref = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    if (!focused.current) setLocal(props.value);
  }, [props.value]);
  const common = {
    ref,
    value: local,
    placeholder: props.placeholder || undefined,
    maxLength: props.maxLength ?? undefined,
    "data-testid": props.testId,
    onFocus: () => (focused.current = true),
    onBlur: () => {
      focused.current = false;
      // With a keystroke still on its way the next view brings the text; else take the core's.
      if (!busy()) setLocal(props.value);
    },
    onInput: (event: Event) => {
      const text = (event.currentTarget as HTMLInputElement).value;
      setLocal(text);
      props.onText(text);
    },
  };
  return props.multiline ? <textarea rows={3} {...common} /> : <input type="text" {...common} />;
}

// A picture of the open project, loaded through the core's address for it.
export function MediaImage({ src, alt, lazy }: { src: string; alt: string; lazy?: boolean }) {
  const [address, setAddress] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    mediaAddress(src).then(
      (found) => live && setAddress(found),
      () => live && setAddress(null),
    );
    return () => {
      live = false;
    };
  }, [src]);
  return address === null ? (
    <span class="media-loading" role="img" aria-label={alt} />
  ) : (
    <img src={address} alt={alt} loading={lazy ? "lazy" : undefined} />
  );
}
