// The view model the core hands the page: one type per screen part, exactly the fields the
// core's view builders write (src/app/view_*.cpp). The page renders these and computes
// nothing the core knows.

// An action the core made; the page sends it unchanged when the user chooses what carries it.
export type Action = { type: string } & Record<string, unknown>;

export type Entry = { id: string; label: string };
export type Choice = Entry & { active: boolean; action: Action };
export type MenuEntry = Entry & { action: Action };
export type Menu = { label: string; value: string; entries: MenuEntry[] };

export type HomeView = {
  hubLink: string;
  sortLabel: string;
  rows: { id: string; name: string; updatedAt: string; open: Action; menu: MenuEntry[] }[];
  expandLabel: string | null;
  message: string;
  // Delete waits for the user's yes.
  deleteConfirm: { id: string; question: string; confirm: string; cancel: string } | null;
  // Projects deleted in this run, which can be brought back.
  recentlyDeleted: { title: string; restoreLabel: string; rows: { id: string; name: string; restore: Action }[] } | null;
};

export type PlatformStepView = {
  title: string;
  scoreLabel: string;
  groups: Choice[];
  salesMenu: Menu;
  platformMenu: Menu;
  scopeLabel: string;
  scopes: Choice[];
  tiles: {
    id: string;
    name: string;
    favorite: boolean;
    starLabel: string;
    highlighted: boolean;
    disabled: boolean;
    tick: Action;
    star: Action;
  }[];
  selectedLine: string;
  limitLine: string;
  rulesTitle: string;
  rules: string[];
};

export type FieldView = {
  kind: string;
  key: string;
  label: string;
  value: string;
  multiline: boolean;
  placeholder: string;
  locked: boolean;
  count: number;
  maxLength: number | null;
  limit: number;
  // What typing sends, with the text added; the suggestion and the lock, when offered.
  edit: Action;
  suggest: Action | null;
  lockLabel: string | null;
  lock: Action | null;
};

export type ProviderCardView = {
  title: string;
  summary: string;
  kind: string;
  badges: string[];
  available: boolean;
  alert: string;
  modeRow: string;
  salesNote: string;
  foldersRow: string | null;
  providerRow: string;
  providerMenu: Menu;
  notes: string[];
  dryRunLabel: string;
  dryRunning: boolean;
  dryRunResult: string | null;
};

export type QualityCardView = {
  title: string;
  score: string;
  reviewNote: string;
  badges: string[];
  status: string;
  description: string;
  checksRow: string;
  issues: string[];
  disclaimer: string;
  spelling: SpellingLineView;
};

// The Spelling line of the quality card. While `pending` the words are those of the last
// check (possibly of older text); the page asks for a new check once typing has settled.
export type SpellingLineView = {
  title: string;
  summary: string;
  pending: boolean;
  stamp: string;
  words: {
    field: string;
    fieldLabel: string;
    offset: number;
    word: string;
    suggestions: { label: string; action: Action }[];
    canUse: boolean;
    add: Action;
  }[];
  moreWords: string | null; // how many words are left out of the list
  useLabel: string;
  addLabel: string;
  noSuggestion: string;
};

export type ProductStepView = {
  title: string;
  scoreLabel: string;
  salesMenu: Menu;
  industryMenu: Menu;
  subcategoryMenu: Menu;
  providerCard: ProviderCardView;
  qualityCard: QualityCardView;
  fields: FieldView[];
  brandTitle: string;
  brandFields: FieldView[];
  suggestLabel: string;
  suggestTooltip: string;
  translateLabel: string;
  translateTooltip: string;
};

export type MediaItemView = {
  id: string;
  name: string;
  video: boolean;
  url: string;
  roles: { role: string; label: string; active: boolean; toggle: Action }[];
  remove: Action;
  // Set when the item's data could not be read: the text says so in place of the picture.
  missing?: boolean;
  missingText?: string;
};

export type ImagesStepView = {
  title: string;
  scoreLabel: string;
  note: string;
  rulesTitle: string;
  requirements: string[];
  uploadLabel: string;
  chooseLabel: string;
  dropLabel: string;
  countLine: string;
  counters: { role: string; text: string; missing: boolean; full: boolean }[];
  items: MediaItemView[]; // the first page or pages of the project's items
  more: { label: string; action: Action } | null;
  removeLabel: string;
};

export type IssueView = { message: string; step: number; fix: Action; severity: string; colour: string };

export type ExportResultView = {
  title: string;
  hint: string;
  copyLabel: string;
  locationLabel: string;
  location: string;
  fileNameLabel: string;
  fileName: string;
  createdAtLabel: string;
  createdAt: string;
  scoreLabel: string;
  score: string;
  platformsLabel: string;
  platforms: string;
  reExportLabel: string;
};

export type PreviewStepView = {
  title: string;
  scoreLabel: string;
  previewLabel: string;
  exportLabel: string;
  linkLabel: string;
  scoreCard: {
    headline: string;
    verdict: string;
    parts: { label: string; value: string }[];
    issuesTitle: string;
    issues: IssueView[];
    fixLabel: string;
    readyLine: string;
  };
  listing: {
    media: {
      noImages: string;
      hint: string;
      main: { id: string; video: boolean; url: string } | null;
      thumbs: { id: string; label: string; video: boolean; url: string; active: boolean; select: Action }[];
      moreThumbs: string | null; // how many items have no thumbnail here
    };
    title: string;
    summary: string;
    tags: string[];
  };
  outputLine: string;
  message: string;
  result: ExportResultView | null;
  treeTitle: string;
  tree: string[];
  versionTitle: string;
  versions: { id: string; at: string; label: string; open: boolean; toggle: Action; restore: Action }[];
  // The texts of the version whose preview is open.
  versionTexts: { label: string; value: string }[] | null;
  noVersions: string;
  restoreLabel: string;
  showVersionLabel: string;
  hideVersionLabel: string;
  exportTitle: string;
  exports: { fileName: string; at: string; platforms: string; score: string }[];
  reExportLabel: string;
  spellingReport: { label: string; on: boolean };
};

export type WorkView = {
  projectId: string;
  projectName: string;
  stepsLabel: string;
  hubLink: string;
  recentLink: string;
  save: { status: string; text: string; colour: string; lastSavedLabel: string; lastSaved: string };
  scoreButton: { label: string; value: string; action: Action };
  newProjectLabel: string;
  saveLabel: string;
  menuLabel: string;
  menuOpen: boolean;
  // Import's action goes with the text of the file the user picks.
  menu: MenuEntry[];
  steps: string[];
  stepActions: Action[];
  step: number;
  backLabel: string;
  nextLabel: string;
  back: Action | null;
  next: Action | null;
  message: string;
  // The open step's part; the others are absent.
  platform?: PlatformStepView;
  product?: ProductStepView;
  images?: ImagesStepView;
  preview?: PreviewStepView;
};

// What an action left to say, in view: a file saved (the desktop window can show its folder)
// or texts replaced (Undo brings them back).
export type NoticeView = {
  text: string;
  undoLabel: string | null;
  showFolderLabel: string | null;
  dismissLabel: string;
};

// A backup opened with the program, waiting for the user's yes.
export type RestoreOfferView = { count: number; question: string; confirm: string; cancel: string };

// Long work of the core that runs beside the user's edits.
export type LongWorkItem = {
  kind: "export" | "intake" | "dryRun" | "spelling";
  projectId: string;
  percent: number | null; // null: work without a measure (a dry run, a dictionary loading)
  label: string;
};

export type View = {
  lang: string;
  documentLang: string;
  documentTitle: string;
  screen: "home" | "work";
  texts: Record<string, string>;
  languages: MenuEntry[];
  leaveWarning: string | null;
  longWork: LongWorkItem[];
  restoreOffer: RestoreOfferView | null;
  notice: NoticeView | null;
  home?: HomeView;
  work?: WorkView;
};

// One effect the core asks the page to carry out.
export type Effect =
  | { kind: "download"; url: string; fileName: string }
  | { kind: "alert"; message: string }
  | { kind: "copyText"; text: string; purpose: "fileName" | "link" }
  | { kind: "openExternal"; address: string }
  | { kind: "openDocument"; id: string; url: string; fileName: string };
