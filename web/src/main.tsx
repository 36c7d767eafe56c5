// The interface: draws the view model of the application core and sends its actions.

import { render } from "preact";
import { useEffect, useState } from "preact/hooks";
import { act, busy, currentView, onView, start, View, watchOutsideChanges } from "./api";
import type { HomeView, RestoreOfferView } from "./view";
import { ActionButton, Dropdown, RowMenu } from "./controls";
import { LongWorkBars } from "./progress";
import { dateTime } from "./util";
import { Workspace } from "./workspace";

function Home({ view, home }: { view: View; home: HomeView }) {
  const t = view.texts;
  return (
    <div class="home">
      <div class="home-top">
        <button type="button" class="link-button" onClick={() => act({ type: "openHub" })}>
          {home.hubLink}
        </button>
        <Dropdown
          value={view.lang}
          entries={view.languages}
          testId="language"
          onChoose={(code) => act({ type: "setInterfaceLanguage", code })}
        />
      </div>
      <section class="card hero">
        <h1>{t.title}</h1>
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
        {home.rows.length === 0 && <p class="muted">{t.noProject}</p>}
        {home.rows.map((row) => (
          <div class="project-row" key={row.id} data-project-id={row.id}>
            <button type="button" class="project-open" onClick={() => act({ type: "openProject", id: row.id })}>
              <strong>{row.name}</strong>
              <span class="muted">{dateTime(row.updatedAt)}</span>
            </button>
            <RowMenu
              label={t.actions}
              entries={home.rowMenu}
              onChoose={(choice) => {
                const type = choice === "update" ? "openProject" : choice === "archive" ? "archiveProject" : "deleteProject";
                act({ type, id: row.id });
              }}
            />
          </div>
        ))}
      </section>
    </div>
  );
}

// Shown until the core has answered, and with the host's words when it cannot be reached:
// the window is never empty.
function Splash({ reason }: { reason: string | null }) {
  return (
    <div class="home">
      <section class="card hero">
        <h1>Korvessa Zidazir</h1>
        {reason && <p class="slogan">{reason}</p>}
      </section>
    </div>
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
    start()
      .then(watchOutsideChanges)
      .catch((error) => setFailure(String(error && error.message ? error.message : error)));
    // The leave guard: asks before closing or reloading while work is not stored.
    const guard = (event: BeforeUnloadEvent) => {
      const current = currentView();
      const warning = current?.leaveWarning ?? (busy() ? current?.texts?.unsavedWarning : null);
      if (!warning) return;
      event.preventDefault();
      event.returnValue = warning;
      return warning;
    };
    window.addEventListener("beforeunload", guard);
    return () => window.removeEventListener("beforeunload", guard);
  }, []);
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
      <LongWorkBars items={view.longWork} />
      {view.restoreOffer && <RestoreOffer offer={view.restoreOffer} />}
    </>
  );
}

// Start-up names the window first, before the core has answered; the core's view model
// carries the same title from then on.
document.title = "Korvessa® Zidazir";
render(<App />, document.getElementById("root")!);
