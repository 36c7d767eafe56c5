// The workspace: the frame (top bar, menu, step bar, footer) around the open step's panel,
// whose parts live in steps/, one file per step.

import { useLayoutEffect, useRef } from "preact/hooks";
import { act, actWithText, clickTrouble, delivery, hasUnsent, type Action, type View } from "./api";
import { awaitsText, type WorkMenuEntry, type WorkView } from "./view";
import { ActionButton, Dropdown, useUid } from "./controls";
import { timeOnly } from "./util";
import { ImagesStep } from "./steps/images";
import { PlatformStep } from "./steps/platform";
import { PreviewStep } from "./steps/preview";
import { ProductStep } from "./steps/product";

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
  // The import entry's action goes with the text of the file the user picks.
  const importAction = w.menu.map((item) => item.action).find(awaitsText);
  const importFile = async (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const file = input.files && input.files[0];
    input.value = "";
    if (file && importAction) actWithText(importAction, await file.text());
  };
  // Until the core has answered every edit the line says so, whatever the last save was.
  const unsent = delivery();
  const save = unsent === null ? w.save : {
    ...w.save,
    status: unsent,
    colour: "",
    text: unsent === "sending" ? t.saving
      : unsent === "newRun" ? t.notSavedNewRun
      : hasUnsent() ? t.notSavedNoAnswer
      : clickTrouble() === "lost" ? t.notSavedClickLost
      : clickTrouble() === "waiting" ? t.notSavedClickWaiting
      : t.notSavedNoAnswer,
  };
  const saveLine = save.text + (save.lastSaved ? ` • ${save.lastSavedLabel}: ${timeOnly(save.lastSaved)}` : "");
  // The top bar's own buttons, reached through the menu in a narrow window, close it first:
  // they act as they do in the top bar.
  const leaveMenuFor = (action: Action) => {
    act({ type: "closeMenu" });
    act(action);
  };
  const menuItem = (item: WorkMenuEntry) => {
    if (awaitsText(item.action)) importInput.current?.click();
    else act(item.action);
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
              style={{ color: save.colour }}>
              <span class="save-dot" aria-hidden="true">●</span>
              <span class="save-text">{saveLine}</span>
            </p>
          </div>
          <button type="button" class="score-button" data-testid="score-button" onClick={() => act(w.scoreButton.action)}>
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
                  onChoose={(entry) => act(entry.action)} />
                {w.menu.map((item) => (
                  <button type="button" data-menu={item.id} onClick={() => menuItem(item)}>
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
              aria-label={label} onClick={() => act(w.stepActions[i])}>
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
        <button type="button" disabled={!w.back} onClick={() => w.back && act(w.back)}>{w.backLabel}</button>
        <button type="button" class="primary" disabled={!w.next} onClick={() => w.next && act(w.next)}>{w.nextLabel}</button>
      </footer>
    </div>
  );
}
