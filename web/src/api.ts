// The link to the application core: actions go out one at a time, in the order they were
// made, and every answer carries the new view model (or its changes) and the effects to
// carry out.

import { applyPatch, type PatchOperation } from "./patch";
import type { Action, ActionAwaitingText, Effect, LongWorkItem, View } from "./view";

// The desktop window's bridge, present only there.
type BridgeWindow = Window & {
  __KORVESSA_HOST__?: { invoke?: (command: string, args: unknown) => Promise<unknown> };
};
export type { Action, Effect, View } from "./view";

type Listener = (view: View) => void;

let listener: Listener = () => {};
let current: View | null = null;
// The view as the last answer to an action left it, and its serial: an action that names the
// serial is answered with the changes to that view only.
let answered: { view: View; serial: number } | null = null;
let queue: Promise<unknown> = Promise.resolve();
let inFlight = 0;
let refreshTimer: number | undefined;

export function onView(l: Listener) {
  listener = l;
}

export function currentView(): View | null {
  return current;
}

// Draws the view again with the page's own state (the delivery of kept edits) changed.
function redraw() {
  if (current) listener({ ...current });
}

// True while an action has not been answered yet: its change is not stored for sure.
export function busy(): boolean {
  return inFlight > 0;
}

function show(view: View) {
  current = view;
  if (lostAction) {
    lostAction = false;
    if (kept.length === 0) trouble = null;
  }
  document.title = view.documentTitle;
  listener(view);
  // The status reads "saving" for a moment after each save: look again once it has passed.
  if (view.work && view.work.save.status === "saving") {
    window.clearTimeout(refreshTimer);
    refreshTimer = window.setTimeout(() => void refresh(), 200);
  }
  if (view.longWork.length > 0) watchLongWork();
}

// Long work (an export, pictures being added, a dry run) runs in the core beside the user's
// edits. While some runs, the page asks how far it is a few times a second; when finished
// work has changed the screen, it fetches the view and the effects (the archive's download)
// with a "collectWork" action, in turn with the other actions.
const PROGRESS_INTERVAL_MS = 250;
let progressTimer: number | undefined;
// How much finished work the core had applied when this page last fetched it.
let finishedSeen: number | undefined;

function watchLongWork() {
  if (progressTimer === undefined) progressTimer = window.setTimeout(lookAtLongWork, PROGRESS_INTERVAL_MS);
}

async function lookAtLongWork() {
  let again = true;
  try {
    // In turn with the actions: an answer to an action that overtook the look, or the other
    // way round, would put an older bar over a newer one.
    const progress = await inTurn(() =>
      request<{ longWork: LongWorkItem[]; finished: number; changed: boolean }>("/api/progress"),
    );
    if (progress.changed || progress.finished !== finishedSeen) {
      finishedSeen = progress.finished;
      await act({ type: "collectWork" });
    } else if (current) {
      current = { ...current, longWork: progress.longWork };
      listener(current);
    }
    again = (current?.longWork.length ?? 0) > 0;
  } catch {
    // the core is away for a moment: the next look tries again
  }
  progressTimer = again ? window.setTimeout(lookAtLongWork, PROGRESS_INTERVAL_MS) : undefined;
}

// The browser host's token arrives once, in the fragment of the address it printed (which
// browsers never send to a server), and lives in this tab's session storage from then on.
// Every API call carries it in a header; no cookie does. The desktop window has none.
const TOKEN_KEY = "korvessa.token";
let token: string | null = null;

function takeToken(): string | null {
  const match = /(?:^#|&)token=([0-9a-f]+)/.exec(window.location.hash);
  if (match) {
    try {
      sessionStorage.setItem(TOKEN_KEY, match[1]);
    } catch {
      // storage refused: the token still lives in memory for this page
    }
    history.replaceState(null, "", window.location.pathname + window.location.search);
    return match[1];
  }
  try {
    return sessionStorage.getItem(TOKEN_KEY);
  } catch {
    return null;
  }
}
token = takeToken();

function withToken(headers?: HeadersInit): Headers {
  const out = new Headers(headers);
  if (token) out.set("X-Korvessa-Token", token);
  return out;
}

// The address to show a picture of the core by: the address itself in the desktop window,
// a local copy fetched with the token in the browser.
const mediaCache = new Map<string, Promise<string>>();
export function mediaAddress(url: string): Promise<string> {
  if (!token) return Promise.resolve(url);
  let found = mediaCache.get(url);
  if (!found) {
    found = fetch(url, { headers: withToken() })
      .then((response) => (response.ok ? response.blob() : Promise.reject(response.status)))
      .then((blob) => URL.createObjectURL(blob));
    found.catch(() => mediaCache.delete(url));
    mediaCache.set(url, found);
  }
  return found;
}

// A refusal or failure the host answered with; a host that does not answer at all makes
// fetch throw a TypeError instead.
export class HostError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

// The host answers 403 to an API call with a token that is not its own: it is another run
// of the program, with another address.
const REFUSED = 403;

async function request<T>(path: string, init?: RequestInit): Promise<T> {
  const response = await fetch(path, {
    credentials: "same-origin",
    ...init,
    headers: withToken(init?.headers),
  });
  const body: unknown = await response.json().catch(() => ({}));
  if (!response.ok) {
    const error = (body as { error?: unknown }).error;
    throw new HostError(typeof error === "string" ? error : `HTTP ${response.status}`, response.status);
  }
  // The core's answers are the view contract's types.
  return body as T;
}

function post<T>(path: string, body: unknown): Promise<T> {
  return request<T>(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

// Runs `job` after every earlier job has finished; `settled` runs once it has.
function inTurn<T>(job: () => Promise<T>, settled: () => void = () => {}): Promise<T> {
  const run = queue.then(job, job);
  queue = run.catch(() => undefined).finally(settled);
  return run;
}

// An action in turn: until it is answered, its change is not stored for sure. A look that
// changes nothing in the core (the long work's progress) goes through inTurn alone.
function enqueue<T>(job: () => Promise<T>): Promise<T> {
  inFlight++;
  return inTurn(job, () => inFlight--);
}

// Starts the core and draws its first view; the edits this tab kept unsent (a reload, the
// program started again) go out right after.
export async function start(): Promise<void> {
  const lang = new URLSearchParams(window.location.search).get("lang") ?? current?.lang ?? null;
  const view = await enqueue(() => post<View>("/api/start", lang === null ? {} : { lang }));
  document.documentElement.lang = view.documentLang;
  answered = null;
  show(view);
  if (kept.length > 0) sendKeptSoon(0);
}

// A tab whose address lacks the token, or holds one of an earlier run, cannot reach the core:
// the host's page says how to open the program again. The kept edits stay in the tab.
export function isRefusal(error: unknown): boolean {
  return error instanceof HostError && error.status === REFUSED;
}

export function showIncompleteAddress() {
  window.location.replace("/address-incomplete");
}

export function refresh(): Promise<void> {
  return enqueue(() => request<View>("/api/view")).then(show, () => undefined);
}

// Another start of the program can change what the screen shows: a file opened from the
// desktop or the command line, a project the command line added. The core counts such
// changes; the page looks at the count when it comes forward and every couple of seconds,
// and fetches the view when the count moved. Its own actions need no look: they answer with
// the view.
let seenOutsideChanges = 0;
async function lookForOutsideChanges() {
  if (inFlight > 0) return;
  try {
    const { version } = await request<{ version: unknown }>("/api/version");
    if (lostAction) {
      await refresh();
      return;
    }
    if (typeof version !== "number" || version === seenOutsideChanges) return;
    seenOutsideChanges = version;
    await refresh();
  } catch {
    // the core is away for a moment: the next look tries again
  }
}

let watching = false;
export function watchOutsideChanges() {
  if (watching) return;
  watching = true;
  window.addEventListener("focus", () => void lookForOutsideChanges());
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) void lookForOutsideChanges();
  });
  window.setInterval(() => void lookForOutsideChanges(), 1000);
}

// Text edits still waiting for their turn, by the input they come from. A newer keystroke
// replaces the text of a waiting one: the core then stores the latest text once instead of
// every intermediate text in turn, and nothing typed is lost, since each carries the whole.
type Waiting = { action: Action; done: Promise<void>; sent: boolean };
const waitingText = new Map<string, Waiting>();

// Every text edit the core has not answered yet, in the order the inputs were first typed in,
// with the project it belongs to and when it was first left unanswered. They live in the
// tab's session storage, so that a reload or a page opened again in this tab sends them;
// setting a text twice is harmless, so sending one again never hurts.
type Kept = { key: string; projectId: string | null; action: Action; since: number };
const KEPT_KEY = "korvessa.unsent";
const kept: Kept[] = readKept();

function readKept(): Kept[] {
  try {
    const stored: unknown = JSON.parse(sessionStorage.getItem(KEPT_KEY) ?? "[]");
    return Array.isArray(stored) ? (stored as Kept[]) : [];
  } catch {
    return [];
  }
}

function storeKept() {
  try {
    if (kept.length === 0) sessionStorage.removeItem(KEPT_KEY);
    else sessionStorage.setItem(KEPT_KEY, JSON.stringify(kept));
  } catch {
    // storage refused: the edits still live in memory for this page
  }
}

// Where the kept edits stand: on their way ("sending"), the host not answering for
// UNANSWERED_MS or failing ("noAnswer"), or refusing this tab's token because it is another
// run of the program ("newRun"); null when the core has answered every edit.
export type Delivery = "sending" | "noAnswer" | "newRun";
let trouble: "noAnswer" | "newRun" | null = null;
const UNANSWERED_MS = 3000;
const RESEND_MAX_MS = 5000;
let resendDelay = 250;
let resendTimer: number | undefined;
let unansweredTimer: number | undefined;

// An action other than a text edit that never reached the core (a tick, a choice): it is
// not sent again, since most of them toggle, but the line does not say "Saved" until the
// core has been heard from and the screen shows what it holds.
let lostAction = false;

// Actions other than text edits sent and not answered yet, each with when it was made. One
// the core has not answered for UNANSWERED_MS is said so; it stays on its way and is done
// when the core answers, or, when the host fails it, is given up as `lostAction` says.
const waitingClicks = new Set<{ since: number }>();
let clickTimer: number | undefined;

function clickLate(): boolean {
  const now = Date.now();
  for (const click of waitingClicks) if (now - click.since >= UNANSWERED_MS) return true;
  return false;
}

function watchClicks() {
  if (clickTimer !== undefined || waitingClicks.size === 0) return;
  const oldest = Math.min(...Array.from(waitingClicks, (click) => click.since));
  clickTimer = window.setTimeout(() => {
    clickTimer = undefined;
    redraw();
    watchClicks();
  }, Math.max(0, oldest + UNANSWERED_MS - Date.now()) + 50);
}

export function delivery(): Delivery | null {
  const late = clickLate();
  if (kept.length === 0 && !lostAction && !late) return null;
  if (trouble) return trouble;
  if (late) return "noAnswer";
  return kept.some((entry) => Date.now() - entry.since >= UNANSWERED_MS) ? "noAnswer" : "sending";
}

// What became of the actions other than text edits while the host does not answer: one
// waits for its answer for longer than UNANSWERED_MS ("waiting"), or one was given up because
// the host failed it ("lost"); null while neither.
export function clickTrouble(): "waiting" | "lost" | null {
  if (lostAction) return "lost";
  return clickLate() ? "waiting" : null;
}

// True while some typing is not stored for sure. Once the core has answered every edit of this
// page, the text it shows for an input is the text typed there, unless another tab, window or
// command changed it.
export function hasUnsent(): boolean {
  return kept.length > 0;
}

function keep(key: string, action: Action) {
  const projectId = current?.work?.projectId ?? null;
  const found = kept.find((entry) => entry.key === key && entry.projectId === projectId);
  if (found) found.action = { ...action };
  else kept.push({ key, projectId, action: { ...action }, since: Date.now() });
  storeKept();
  watchUnanswered();
}

// Looks again when the oldest kept edit has waited UNANSWERED_MS, to say so.
function watchUnanswered() {
  if (unansweredTimer !== undefined || kept.length === 0) return;
  const oldest = Math.min(...kept.map((entry) => entry.since));
  unansweredTimer = window.setTimeout(() => {
    unansweredTimer = undefined;
    redraw();
    watchUnanswered();
  }, Math.max(0, oldest + UNANSWERED_MS - Date.now()) + 50);
}

// The core answered `action`: its edit is stored, unless a newer text of the same input is
// still to go.
function acknowledge(key: string, projectId: string | null, action: Action) {
  const at = kept.findIndex((entry) => entry.key === key && entry.projectId === projectId);
  if (at < 0) return;
  const newer = "text" in action && "text" in kept[at].action && kept[at].action.text !== action.text;
  // The core answers: the newer text of the input waits for its turn from now on.
  if (newer) kept[at].since = Date.now();
  else kept.splice(at, 1);
  storeKept();
  if (trouble !== null || kept.length === 0) {
    // The host is back: what is still kept goes now, not after the backoff.
    trouble = null;
    resendDelay = 250;
    if (kept.length > 0 && !resending) sendKeptSoon(0);
  }
  redraw();
}

function undelivered(error: unknown) {
  trouble = isRefusal(error) ? "newRun" : "noAnswer";
  redraw();
  sendKeptSoon(resendDelay);
  resendDelay = Math.min(RESEND_MAX_MS, resendDelay * 2);
}

function sendKeptSoon(delay: number) {
  if (resendTimer !== undefined && delay > 0) return;
  window.clearTimeout(resendTimer);
  resendTimer = window.setTimeout(() => {
    resendTimer = undefined;
    void sendKept();
  }, delay);
}

// Sends the kept edits again, in order, each to its project (opened first when another one
// is open); stops at the first that does not arrive and tries again later.
let resending = false;
function sendKept(): Promise<void> {
  if (kept.length === 0) return Promise.resolve();
  return enqueue(async () => {
    resending = true;
    try {
      await sendEachKept();
    } finally {
      resending = false;
    }
  }).catch(undelivered);
}

async function sendEachKept() {
  for (const entry of [...kept]) {
    if (!kept.includes(entry)) continue;
    if (entry.projectId !== null && current?.work?.projectId !== entry.projectId) {
      const opened = await post<Answer>(actionPath(), { type: "openProject", id: entry.projectId });
      void handle(opened);
    }
    const action = { ...entry.action };
    const answer = await post<Answer>(actionPath(), action);
    acknowledge(entry.key, entry.projectId, action);
    void handle(answer);
  }
}

// The input a text edit comes from; null for the other actions.
function textInput(action: Action): string | null {
  switch (action.type) {
    case "setProductField":
      return `${action.type}:${action.field}`;
    case "setCategoryField":
      return `${action.type}:${action.key}`;
    case "setProjectName":
      return `${action.type}:`;
    case "setOfferField":
      return `${action.type}:${action.field}`;
    case "setVariantOption":
      return `${action.type}:${action.index}`;
    case "setVariantCell":
      return `${action.type}:${action.row}:${action.column}`;
    default:
      return null;
  }
}

// Sends an action the core handed the page, or one of the `Action` union.
export function act(action: Action): Promise<void> {
  const textKey = textInput(action);
  if (textKey && "text" in action) {
    keep(textKey, action);
    const waiting = waitingText.get(textKey);
    if (waiting && "text" in waiting.action) {
      waiting.action.text = action.text;
      return waiting.done;
    }
  }
  const projectId = current?.work?.projectId ?? null;
  const entry: Waiting = { action: { ...action }, done: Promise.resolve(), sent: false };
  // The page's own fetch of finished long work is no click of the user's.
  const click = textKey || action.type === "collectWork" ? null : { since: Date.now() };
  if (click) {
    waitingClicks.add(click);
    watchClicks();
  }
  const clickAnswered = () => {
    if (click === null || !waitingClicks.delete(click)) return;
    if (Date.now() - click.since >= UNANSWERED_MS) redraw();
  };
  entry.done = enqueue(async () => {
    if (textKey && waitingText.get(textKey) === entry) waitingText.delete(textKey);
    // Sent already, as the page went away.
    if (entry.sent) return null;
    const answer = await post<Answer>(actionPath(), entry.action);
    if (textKey) acknowledge(textKey, projectId, entry.action);
    return answer;
  }).then(
    (answer) => {
      clickAnswered();
      return answer ? handle(answer) : undefined;
    },
    (error) => {
      clickAnswered();
      console.error(error);
      const reached = error instanceof HostError && error.status !== REFUSED;
      // The core read the edit and refused it: sending it again would not help.
      if (textKey && reached) acknowledge(textKey, projectId, entry.action);
      else if (textKey) undelivered(error);
      else if (!reached) {
        lostAction = true;
        trouble = isRefusal(error) ? "newRun" : "noAnswer";
        redraw();
      }
    },
  );
  if (textKey) waitingText.set(textKey, entry);
  return entry.done;
}

// Sends an action that waited for its text with the text the user typed or picked.
export function actWithText(action: ActionAwaitingText, text: string): Promise<void> {
  return act({ ...action, text });
}

// Sends the kept text edits at once, as requests that outlive the page: the last keystrokes
// reach the core even when the page is closed or reloaded right after them. They stay kept
// until an answer says they arrived, so that a page opened again in this tab sends them when
// these did not arrive. Resolves when the core has them.
export function flushPending(): Promise<void> {
  for (const entry of waitingText.values()) entry.sent = true;
  waitingText.clear();
  const sends: Promise<unknown>[] = [];
  for (const entry of [...kept]) {
    if (entry.projectId !== (current?.work?.projectId ?? null)) continue;
    const action = { ...entry.action };
    sends.push(
      fetch("/api/action", {
        method: "POST",
        keepalive: true,
        credentials: "same-origin",
        headers: withToken({ "Content-Type": "application/json" }),
        body: JSON.stringify(action),
      })
        .then((response) => {
          if (response.ok) acknowledge(entry.key, entry.projectId, action);
        })
        .catch(() => undefined),
    );
  }
  return Promise.all(sends).then(() => undefined);
}

// The program's address opened again in this tab (the token in the fragment changed without
// a reload): the core of that run starts, and the kept edits go to it.
export function watchAddress(started: () => void, refused: (error: unknown) => void) {
  window.addEventListener("hashchange", () => {
    const before = token;
    token = takeToken();
    if (token === before) return;
    trouble = null;
    resendDelay = 250;
    start().then(started, refused);
  });
}

// The desktop window's own operations, present only there.
function bridge() {
  const host = (window as BridgeWindow).__KORVESSA_HOST__;
  return host && typeof host.invoke === "function" ? host.invoke : null;
}

export function hasBridge(): boolean {
  return bridge() !== null;
}

// Opens the folder the desktop window saves files in.
export function showDownloads(): Promise<unknown> {
  const invoke = bridge();
  return invoke ? invoke("plugin:shell|showDownloads", {}) : Promise.resolve(null);
}

type Answer = {
  view?: View;
  viewPatch?: PatchOperation[];
  base?: number;
  viewSerial: number;
  version?: number;
  effects: Effect[];
};

function actionPath(): string {
  return answered ? `/api/action?view=${answered.serial}` : "/api/action";
}

async function handle(answer: Answer) {
  // The page's own change: no need to fetch it again as another's.
  if (typeof answer.version === "number") seenOutsideChanges = answer.version;
  let view = answer.view;
  if (!view && answer.viewPatch && answered && answer.base === answered.serial) {
    try {
      view = applyPatch(answered.view, answer.viewPatch);
    } catch (error) {
      console.error(error);
    }
  }
  if (view) {
    answered = { view, serial: answer.viewSerial };
    show(view);
  } else {
    // Changes to a view this page does not hold: the whole view comes next time.
    answered = null;
    void refresh();
  }
  for (const effect of answer.effects) await perform(effect);
}

// The files this page has just started downloading: the offer of a waiting pack is not shown
// while the core has had no time to see it go. A download that never reached the host (the
// view or the tab dropped it) is offered again after that.
const DOWNLOAD_GRACE_MS = 5000;
const downloaded = new Map<string, number>();

export function startedDownload(url: string): boolean {
  const at = downloaded.get(url);
  return at !== undefined && Date.now() - at < DOWNLOAD_GRACE_MS;
}

export function markDownloaded(url: string) {
  downloaded.set(url, Date.now());
  if (current) listener(current);
  window.setTimeout(() => current && listener(current), DOWNLOAD_GRACE_MS + 50);
}

function failed(effect: Effect) {
  return act({ type: "effectFailed", effect });
}

// A new window detached from this page; null when none may open.
function openDetached(address: string): boolean {
  const opened = window.open("about:blank", "_blank");
  if (!opened) return false;
  try {
    opened.opener = null;
    opened.location.replace(address);
  } catch {
    opened.close();
    return false;
  }
  return true;
}

async function perform(effect: Effect): Promise<void> {
  switch (effect.kind) {
    case "download": {
      const link = document.createElement("a");
      link.href = effect.url;
      link.download = effect.fileName;
      link.rel = "noopener";
      document.body.appendChild(link);
      link.click();
      link.remove();
      markDownloaded(effect.url);
      return;
    }
    case "alert":
      window.alert(effect.message);
      return;
    case "copyText": {
      try {
        if (!navigator.clipboard) throw new Error("no clipboard");
        await navigator.clipboard.writeText(effect.text);
      } catch {
        await failed(effect);
      }
      return;
    }
    case "openExternal": {
      const host = (window as BridgeWindow).__KORVESSA_HOST__;
      if (host && typeof host.invoke === "function") {
        try {
          await host.invoke("plugin:shell|open", { path: effect.address });
          return;
        } catch {
          // falls back to a browser window
        }
      }
      if (!openDetached(effect.address)) await failed(effect);
      return;
    }
    case "openDocument":
      if (!openDetached(new URL(effect.url, window.location.href).href)) await failed(effect);
      return;
  }
}

// Sends picked files to the core one by one, reporting progress, then adds them in one step.
export function addFiles(files: File[], progress: (done: number, total: number) => void) {
  return enqueue(async () => {
    for (let i = 0; i < files.length; i++) {
      progress(i, files.length);
      const file = files[i];
      const query = `name=${encodeURIComponent(file.name)}&type=${encodeURIComponent(file.type)}`;
      await request(`/api/upload?${query}`, { method: "POST", body: file });
    }
    progress(files.length, files.length);
    return post<Answer>("/api/addFiles", {});
  }).then(handle, (error) => console.error(error));
}
