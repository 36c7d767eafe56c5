// The small controls every screen uses: the debounced action button, the dropdown, the
// row-actions menu and the text input that keeps what the user types.

import { ComponentChildren } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { busy, currentView, hasUnsent, mediaAddress } from "./api";

const DEBOUNCE_MS = 350;

// Acts on a click and on the end of a touch; a press within 350 ms of the last accepted one
// is ignored, so that a tap giving both events acts once.
export function ActionButton(props: {
  onAct: () => void;
  class?: string;
  disabled?: boolean;
  title?: string;
  ariaLabel?: string;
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
  const label = props.ariaLabel ?? (typeof props.children === "string" ? props.children : undefined);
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

let lastId = 0;
// An id for the elements one control names (a list, its options), stable for its life.
export function useUid(prefix: string): string {
  const id = useRef<string | null>(null);
  if (id.current === null) id.current = `${prefix}-${++lastId}`;
  return id.current;
}

// Closes a popup on a pointer press outside `ref` (the focus stays where the user put it)
// and on Escape (the focus goes back to the control that opened it). The listeners go in as
// the popup is drawn, not after the next frame: a key pressed right after opening still counts.
function useDismiss(open: boolean, ref: { current: HTMLElement | null }, close: (byKey: boolean) => void) {
  useLayoutEffect(() => {
    if (!open) return;
    const down = (event: PointerEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) close(false);
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !event.defaultPrevented) {
        event.preventDefault();
        close(true);
      }
    };
    document.addEventListener("pointerdown", down);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("pointerdown", down);
      document.removeEventListener("keydown", key);
    };
  }, [open]);
}

// The index that a navigation key moves `current` to in a list of `count`; null for other keys.
function moved(key: string, current: number, count: number): number | null {
  switch (key) {
    case "ArrowDown":
      return Math.min(current + 1, count - 1);
    case "ArrowUp":
      return Math.max(current - 1, 0);
    case "Home":
    case "PageUp":
      return 0;
    case "End":
    case "PageDown":
      return count - 1;
    default:
      return null;
  }
}

// A button that opens a list of entries (the WAI-ARIA listbox pattern): the list takes the
// focus with the current entry active; arrow keys, Home and End move, Enter or Space choose,
// Escape closes, and the focus goes back to the button.
export function Dropdown<E extends Entry>(props: {
  label?: string;
  value: string;
  entries: E[];
  onChoose: (entry: E) => void;
  testId?: string;
  // Where the list opens: under the button's right edge for a dropdown at the window's right.
  alignEnd?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const ref = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const id = useUid("dropdown");
  const chosenIndex = props.entries.findIndex((e) => e.id === props.value);
  const chosen = chosenIndex >= 0 ? props.entries[chosenIndex] : undefined;
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  useDismiss(open, ref, close);
  const show = (at: number) => {
    setActive(Math.max(0, Math.min(at, props.entries.length - 1)));
    setOpen(true);
  };
  useLayoutEffect(() => {
    if (open) list.current?.focus({ preventScroll: true });
  }, [open]);
  useLayoutEffect(() => {
    if (open) document.getElementById(`${id}-option-${active}`)?.scrollIntoView({ block: "nearest" });
  }, [open, active]);
  const choose = (entry: E) => {
    close(true);
    props.onChoose(entry);
  };
  const onListKey = (event: KeyboardEvent) => {
    const next = moved(event.key, active, props.entries.length);
    if (next !== null) {
      event.preventDefault();
      setActive(next);
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      const entry = props.entries[active];
      if (entry) choose(entry);
    } else if (event.key === "Escape") {
      // Closes this list only, not a menu around it.
      event.preventDefault();
      close(true);
    } else if (event.key === "Tab") {
      setOpen(false);
    }
  };
  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      show(chosenIndex >= 0 ? chosenIndex : 0);
    }
  };
  const labelId = `${id}-label`;
  const buttonId = `${id}-button`;
  const listId = `${id}-list`;
  return (
    <div class="dropdown" ref={ref} data-testid={props.testId}>
      {props.label !== undefined && (
        <div class="field-label" id={labelId}>
          {props.label}
        </div>
      )}
      <button
        type="button"
        id={buttonId}
        ref={button}
        class="dropdown-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-labelledby={props.label !== undefined ? `${labelId} ${buttonId}` : undefined}
        onClick={() => (open ? close(false) : show(chosenIndex >= 0 ? chosenIndex : 0))}
        onKeyDown={onButtonKey}
      >
        <span>{chosen ? chosen.label : props.value}</span>
        <span class="caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {open && (
        <div
          class={props.alignEnd ? "dropdown-list align-end" : "dropdown-list"}
          role="listbox"
          id={listId}
          ref={list}
          tabIndex={-1}
          aria-labelledby={props.label !== undefined ? labelId : buttonId}
          aria-activedescendant={props.entries.length > 0 ? `${id}-option-${active}` : undefined}
          onKeyDown={onListKey}
        >
          {props.entries.map((e, i) => (
            <div
              id={`${id}-option-${i}`}
              role="option"
              aria-selected={e.id === props.value}
              class={[
                "dropdown-entry",
                e.id === props.value ? "active" : "",
                i === active ? "focused" : "",
              ].join(" ")}
              onPointerMove={() => i !== active && setActive(i)}
              onClick={() => choose(e)}
            >
              {e.label}
            </div>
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

// A menu button (the WAI-ARIA menu pattern): opening puts the focus on the first item,
// arrow keys move between items, Escape closes and gives the focus back to the button.
export function RowMenu<E extends Entry>(props: { label: string; name: string; entries: E[]; onChoose: (entry: E) => void }) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ left: 0, top: 0 });
  const ref = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const id = useUid("row-menu");
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  useDismiss(open, ref, close);
  useLayoutEffect(() => {
    if (open) menu.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
  }, [open]);
  const toggle = () => {
    if (!open && button.current) {
      setPlace(rowMenuPosition(button.current.getBoundingClientRect(), window.innerWidth, window.innerHeight));
    }
    setOpen(!open);
  };
  const onMenuKey = (event: KeyboardEvent) => {
    const items = Array.from(menu.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? []);
    const current = items.indexOf(document.activeElement as HTMLElement);
    const next = moved(event.key, current, items.length);
    if (next !== null) {
      event.preventDefault();
      items[next]?.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      close(true);
    } else if (event.key === "Tab") {
      setOpen(false);
    }
  };
  return (
    <div class="row-actions" ref={ref}>
      <button
        type="button"
        ref={button}
        class="row-actions-button"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? id : undefined}
        aria-label={`${props.label}: ${props.name}`}
        onClick={toggle}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" && !open) {
            event.preventDefault();
            toggle();
          }
        }}
      >
        {props.label + " ▾"}
      </button>
      {open && (
        <div class="row-menu" role="menu" id={id} ref={menu} aria-label={props.name} onKeyDown={onMenuKey}
          style={{ left: `${place.left}px`, top: `${place.top}px` }}>
          {props.entries.map((e) => (
            <button
              type="button"
              role="menuitem"
              tabIndex={-1}
              onClick={() => {
                close(true);
                props.onChoose(e);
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
  id?: string;
  // The ids of what describes the field (its counter).
  describedBy?: string;
  // For an input without a visible label of its own (a table cell), how the keyboard should
  // offer it, the id of its list of suggestions, and whether its text is wrong.
  ariaLabel?: string;
  inputMode?: string;
  list?: string;
  invalid?: boolean;
}) {
  const [local, setLocal] = useState(props.value);
  // The text another tab or window gave this input while it was being typed in.
  const [other, setOther] = useState<string | null>(null);
  const focused = useRef(false);
  // Typed into since it got the focus: only then is a text from elsewhere a question.
  const typed = useRef(false);
  const ref = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    if (!focused.current || !typed.current) setLocal(props.value);
    else if (!hasUnsent() && props.value !== local) setOther(props.value);
  }, [props.value]);
  const common = {
    ref,
    value: local,
    id: props.id,
    "aria-describedby": props.describedBy,
    "aria-label": props.ariaLabel,
    "aria-invalid": props.invalid ? ("true" as const) : undefined,
    inputMode: props.inputMode as "text" | "decimal" | "numeric" | "url" | undefined,
    list: props.list,
    placeholder: props.placeholder || undefined,
    maxLength: props.maxLength ?? undefined,
    "data-testid": props.testId,
    onFocus: () => (focused.current = true),
    onBlur: () => {
      focused.current = false;
      typed.current = false;
      // With a keystroke still on its way the next view brings the text; else take the core's.
      if (!busy()) setLocal(props.value);
    },
    onInput: (event: Event) => {
      const text = (event.currentTarget as HTMLInputElement).value;
      typed.current = true;
      setLocal(text);
      props.onText(text);
    },
  };
  const field = props.multiline ? <textarea rows={3} {...common} /> : <input type="text" {...common} />;
  // The same tree with or without the notice, so that the input keeps its focus and caret.
  if (other === null) return <>{field}</>;
  const texts = currentView()?.texts ?? {};
  const name = ref.current?.labels?.[0]?.textContent?.trim() || props.placeholder || "";
  const choose = (text: string) => {
    setOther(null);
    setLocal(text);
    props.onText(text);
  };
  return (
    <>
      {field}
      <p class="field-conflict" role="status" data-testid="field-conflict">
        <span>{(texts.changedElsewhere ?? "").replace("{field}", name).replace("{text}", other)}</span>
        <button type="button" class="small" onClick={() => choose(other)}>{texts.useOtherText}</button>
        <button type="button" class="small ghost" onClick={() => choose(local)}>{texts.keepMyText}</button>
      </p>
    </>
  );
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
  if (address !== null) return <img src={address} alt={alt} loading={lazy ? "lazy" : undefined} />;
  // While it loads, a picture with a text stands as that text; a decorative one (empty alt) is
  // hidden from screen readers, as the picture will be.
  return alt ? <span class="media-loading" role="img" aria-label={alt} /> : <span class="media-loading" aria-hidden="true" />;
}
