// The interface: draws the view model of the application core and sends its actions.

import { render } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import {
  act,
  busy,
  currentView,
  flushPending,
  hasBridge,
  hasUnsent,
  isRefusal,
  markDownloaded,
  onView,
  showDownloads,
  showIncompleteAddress,
  start,
  startedDownload,
  View,
  watchAddress,
  watchOutsideChanges,
} from "./api";
import type { HomeView, NoticeView, RestoreOfferView, WaitingPackView } from "./view";
import { ActionButton, Dropdown, RowMenu, TextInput } from "./controls";
import { landPending } from "./fix_focus";
import { LongWorkBars } from "./progress";
import { dateTime } from "./util";
import { Workspace } from "./workspace";

function Home({ view, home }: { view: View; home: HomeView }) {
  const t = view.texts;
  return (
    <main class="home">
      <div class="home-top">
        <button type="button" class="link-button" onClick={() => act({ type: "openHub" })}>
          {home.hubLink}
        </button>
        <Dropdown
          value={view.lang}
          entries={view.languages}
          testId="language"
          alignEnd
          onChoose={(entry) => act(entry.action)}
        />
      </div>
      <section class="card hero">
        <h1 tabIndex={-1} data-screen-heading>
          {t.title}
        </h1>
        <p class="slogan">{t.slogan}</p>
        <ActionButton class="primary" onAct={() => act({ type: "newProject" })}>
          {t.newProject}
        </ActionButton>
        {home.message !== "" && (
          <p class="message" role="status" data-testid="home-message">
            {home.message}
          </p>
        )}
      </section>
      <section class="card recent">
        <div class="recent-head">
          <h2>{t.recent}</h2>
          <div class="recent-tools">
            <button type="button" class="ghost" onClick={() => act({ type: "toggleListOrder" })}>
              {home.sortLabel}
            </button>
            {home.expandLabel !== null && (
              <button type="button" class="ghost" onClick={() => act({ type: "toggleListExpanded" })}>
                {home.expandLabel}
              </button>
            )}
          </div>
        </div>
        <ProjectSearch search={home.search} />
        {home.rows.length === 0 && <p class="muted">{home.search.empty}</p>}
        {home.rows.map((row) => (
          <div class="project-row" key={row.id} data-project-id={row.id}>
            <button type="button" class="project-open" onClick={() => act(row.open)}>
              <strong>{row.name}</strong>
              <span class="muted">{dateTime(row.updatedAt)}</span>
            </button>
            <RowMenu
              label={t.actions}
              name={row.name}
              entries={row.menu}
              onChoose={(entry) => act(entry.action)}
            />
          </div>
        ))}
      </section>
      {home.recentlyDeleted && (
        <section class="card recent" aria-labelledby="recently-deleted">
          <h2 id="recently-deleted">{home.recentlyDeleted.title}</h2>
          {home.recentlyDeleted.rows.map((row) => (
            <div class="project-row deleted-row" key={row.id} data-deleted-id={row.id}>
              <span class="deleted-name">{row.name}</span>
              <button type="button" onClick={() => act(row.restore)}>
                {home.recentlyDeleted!.restoreLabel}
              </button>
            </div>
          ))}
        </section>
      )}
      {home.deleteConfirm && (
        <Confirm
          question={home.deleteConfirm.question}
          confirm={home.deleteConfirm.confirm}
          cancel={home.deleteConfirm.cancel}
          danger
          onConfirm={() => act({ type: "deleteProject", id: home.deleteConfirm!.id })}
          onCancel={() => act({ type: "cancelDelete" })}
        />
      )}
    </main>
  );
}

// The list's search field, its count (read out politely as it changes) and the switch for
// archived projects.
function ProjectSearch({ search }: { search: HomeView["search"] }) {
  return (
    <div class="project-search">
      <label for="project-search">{search.label}</label>
      <div class="project-search-row">
        <TextInput id="project-search" value={search.query} placeholder={search.hint} testId="project-search"
          describedBy="project-count" onText={(query) => act({ type: "searchProjects", query })} />
        {search.archivedLabel !== null && (
          <button type="button" class="ghost" aria-pressed={search.archivedShown}
            onClick={() => act({ type: "toggleArchived" })} data-testid="toggle-archived">
            {search.archivedLabel}
          </button>
        )}
      </div>
      <p id="project-count" class="muted project-count" role="status" aria-live="polite" data-testid="project-count">
        {search.count}
      </p>
    </div>
  );
}

// A question that waits for the user's answer: the focus goes to the safe answer and stays
// inside while it is open; Escape cancels; the focus goes back where it was.
function Confirm(props: {
  question: string;
  confirm: string;
  cancel: string;
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    box.current?.querySelector<HTMLElement>("[data-cancel]")?.focus();
    return () => {
      // The row it came from may be gone (a deleted project): the screen's heading then.
      if (before && before.isConnected) before.focus();
      else document.querySelector<HTMLElement>("[data-screen-heading]")?.focus();
    };
  }, []);
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      props.onCancel();
    } else if (event.key === "Tab") {
      const buttons = Array.from(box.current?.querySelectorAll<HTMLElement>("button") ?? []);
      const at = buttons.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (at <= 0 ? buttons.length - 1 : at - 1) : (at + 1) % buttons.length;
      event.preventDefault();
      buttons[next]?.focus();
    }
  };
  return (
    <div class="dialog-backdrop">
      <div class="card dialog" role="alertdialog" aria-modal="true" aria-labelledby="confirm-question" ref={box} onKeyDown={onKey}>
        <p id="confirm-question">{props.question}</p>
        <div class="dialog-buttons">
          <button type="button" class={props.danger ? "danger" : "primary"} data-confirm onClick={props.onConfirm}>
            {props.confirm}
          </button>
          <button type="button" class="ghost" data-cancel onClick={props.onCancel}>
            {props.cancel}
          </button>
        </div>
      </div>
    </div>
  );
}

// What the last action left to say, where it is seen whatever the scroll: Undo for replaced
// texts, "Show in folder" for a saved file (in the desktop window, which has the folder).
function Notice({ notice }: { notice: NoticeView }) {
  return (
    <div class="notice" role="status" data-testid="notice">
      <span class="notice-text">{notice.text}</span>
      <span class="notice-actions">
        {notice.undoLabel && (
          <button type="button" class="small primary" onClick={() => act({ type: "undo" })}>
            {notice.undoLabel}
          </button>
        )}
        {notice.showFolderLabel && hasBridge() && (
          <button type="button" class="small" onClick={() => void showDownloads().catch((e) => console.error(e))}>
            {notice.showFolderLabel}
          </button>
        )}
        <button type="button" class="small ghost" aria-label={notice.dismissLabel} title={notice.dismissLabel}
          onClick={() => act({ type: "dismissNotice" })}>
          ×
        </button>
      </span>
    </div>
  );
}

// A finished pack no page has downloaded yet (its page was closed, say): offered until one
// does.
function WaitingPack({ pack, stacked }: { pack: WaitingPackView; stacked: boolean }) {
  return (
    <div class={stacked ? "notice stacked" : "notice"} role="status" data-testid="waiting-pack">
      <span class="notice-text">{pack.text}</span>
      <span class="notice-actions">
        <a class="button-like" href={pack.url} download={pack.fileName} rel="noopener"
          onClick={() => markDownloaded(pack.url)}>
          {pack.downloadLabel}
        </a>
      </span>
    </div>
  );
}

// Shown until the core has answered, and with the host's words when it cannot be reached:
// the window is never empty.
function Splash({ reason }: { reason: string | null }) {
  return (
    <main class="home">
      <section class="card hero">
        <h1>Korvessa Zidazir</h1>
        {reason && <p class="slogan">{reason}</p>}
      </section>
    </main>
  );
}

// A backup opened with the program: nothing is added before the user says yes.
function RestoreOffer({ offer }: { offer: RestoreOfferView }) {
  return (
    <div class="dialog-backdrop">
      <div class="card dialog" role="alertdialog" aria-modal="true" aria-labelledby="restore-question">
        <p id="restore-question">{offer.question}</p>
        <div class="dialog-buttons">
          <button type="button" class="primary" onClick={() => act({ type: "restoreBackup" })}>
            {offer.confirm}
          </button>
          <button type="button" class="ghost" onClick={() => act({ type: "dismissRestore" })}>
            {offer.cancel}
          </button>
        </div>
      </div>
    </div>
  );
}

function App() {
  const [view, setView] = useState<View | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    onView(setView);
    const failedToStart = (error: unknown) => {
      if (isRefusal(error)) showIncompleteAddress();
      else setFailure(String(error instanceof Error ? error.message : error));
    };
    start().then(watchOutsideChanges, failedToStart);
    watchAddress(() => {
      setFailure(null);
      watchOutsideChanges();
    }, failedToStart);
    // The leave guard: asks before closing or reloading while work is not stored.
    const guard = (event: BeforeUnloadEvent) => {
      const current = currentView();
      const unstored = busy() || hasUnsent();
      const warning = current?.leaveWarning ?? (unstored ? current?.texts?.unsavedWarning : null);
      if (!warning) return;
      event.preventDefault();
      event.returnValue = warning;
      return warning;
    };
    window.addEventListener("beforeunload", guard);
    // Whatever is typed reaches the store when the page goes: closed, reloaded, or the desktop
    // window closing (which asks through __korvessaFlush and waits for it).
    const flush = () => void flushPending();
    window.addEventListener("pagehide", flush);
    (window as Window & { __korvessaFlush?: () => Promise<void> }).__korvessaFlush = flushPending;
    return () => {
      window.removeEventListener("beforeunload", guard);
      window.removeEventListener("pagehide", flush);
    };
  }, []);
  // A new screen (home, another step, another project) puts the focus on its heading, so
  // that keyboard and screen-reader users start there.
  const screenKey = view ? (view.work ? `work-${view.work.projectId}-${view.work.step}` : "home") : "";
  const firstScreen = useRef(true);
  // Before the new screen is painted: a key pressed on it finds the focus already there.
  useLayoutEffect(() => {
    if (!screenKey) return;
    if (firstScreen.current) {
      firstScreen.current = false;
      return;
    }
    window.scrollTo(0, 0);
    document.querySelector<HTMLElement>("[data-screen-heading]")?.focus({ preventScroll: true });
  }, [screenKey]);
  // After the heading of a new step has the focus: a Fix lands on what its issue is about.
  useEffect(landPending);
  // The page's language is the interface's, so that a screen reader reads it in its voice.
  const lang = view?.lang;
  useEffect(() => {
    if (lang) document.documentElement.lang = lang;
  }, [lang]);
  if (!view) return <Splash reason={failure} />;
  const screen = view.work ? (
    <Workspace view={view} work={view.work} />
  ) : view.home ? (
    <Home view={view} home={view.home} />
  ) : (
    <Splash reason={null} />
  );
  return (
    <>
      {screen}
      <LongWorkBars items={view.longWork} title={view.texts.longWorkTitle} />
      {view.notice && <Notice notice={view.notice} />}
      {view.waitingPack && !startedDownload(view.waitingPack.url) && (
        <WaitingPack pack={view.waitingPack} stacked={view.notice !== undefined && view.notice !== null} />
      )}
      {view.restoreOffer && <RestoreOffer offer={view.restoreOffer} />}
    </>
  );
}

// Start-up names the window first, before the core has answered; the core's view model
// carries the same title from then on.
document.title = "Korvessa® Zidazir";
render(<App />, document.getElementById("root")!);
