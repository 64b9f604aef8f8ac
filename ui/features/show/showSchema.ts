// The schema of the show and session state objects (what the mirrors check and default).
import { SHOW_TIMER_ID } from "./showDefaults";
import { any, boolean, dict, list, number, record, text, type Schema } from "./stateSchema";

const position = record({ x: number(), y: number(), page: number() }, true);

const cueExtension = record(
  {
    flag: record({ flagged: boolean(), note: any(null) }, true),
    timer: record({ command: text(), displayTime: any(null), timerId: text(SHOW_TIMER_ID) }, true),
    osc: record({ sendString: text(), networkDestinationId: any(null) }, true),
    clock: record({ displayTime: any(null) }, true),
  },
  true,
);

export const cueSchema = record(
  {
    id: text(),
    cueNumber: text(),
    cueCategory: text(),
    cueNotes: any(null),
    // Older cues' page number: kept when present, never laid in (the show file leaves it out, so a
    // null here would be written into the replica with the cue's next edit and differ from the file).
    pageNumber: any(),
    cueDestination: any(null),
    cueDestinationShape: text("none"),
    cueDestinationStrikethrough: boolean(false),
    cuePosition: position,
    cueDescription: text(),
    cueExtensions: list(cueExtension, []),
  },
  true,
);

const cueCategorySchema = record(
  {
    id: text(),
    fullName: text(),
    shortHand: text(),
    color: text(),
    settings: record(
      {
        arrowsHidden: boolean(),
        hidePageLabel: boolean(),
        notesHidden: boolean(),
        pageLabelNumber: boolean(true),
        pageLabelCategory: boolean(true),
      },
      true,
    ),
    defaultCueExtensions: list(text()),
  },
  true,
);

const networkDestination = record({ id: text(), name: text("Device 1"), ipAddress: any(null), port: any(null) }, true);
const timerDefinition = record(
  {
    id: text(),
    name: text(),
    color: text(),
    direction: text("countUp"),
    startingAt: number(0),
    allowNegative: boolean(false),
  },
  true,
);

const widget = record(
  {
    id: text(),
    widgetType: any(),
    position: record({ x: number(), y: number(), horizontalAnchor: text(), verticalAnchor: text() }, true),
    size: record({ width: number(), height: number() }, true),
  },
  true,
);
const layout = record({ widgets: list(widget) }, true);

const viewSettings = record(
  {
    currentWindow: text("pdf"),
    zoomLevel: number(1),
    tableViewOptions: record({ zoomLevel: number(1), columnWidths: dict(number(), {}) }, true),
    documentWindowStates: dict(
      record({ x: number(0), y: number(0), width: number(0), height: number(0), isOpen: boolean(false) }, true),
    ),
    cueCategoryVisibility: dict(text("visible")),
    showViewMode: text("editMode"),
  },
  true,
);

export const userSettingsSchema = record(
  {
    viewSettings,
    performanceLayout: layout,
    widgetsWindowLayout: layout,
    pdfExportSettings: record(
      { printWithCues: text("landscapePages"), includeOnlyVisibleCues: boolean(true), generateTitlePage: boolean(true) },
      true,
    ),
    csvExportSettings: any(),
    disableHorizontalSnapping: boolean(false),
    disableVerticalSnapping: boolean(false),
    performanceCueFollowMode: text("alwaysFollow"),
    performanceCueJumpPosition: number(0),
    activeSettingsSection: any(null),
  },
  true,
);

export const showSchema: Schema = record(
  {
    cues: list(cueSchema),
    cueCategories: list(cueCategorySchema),
    settings: record(
      {
        cueScale: number(1),
        cueDestinationScale: number(1),
        independantNumbersForCueCategories: boolean(true),
        networkDestinations: list(networkDestination),
        timers: list(timerDefinition),
        disabledWarningTypes: list(text()),
      },
      true,
    ),
    userSettingsByUsername: dict(userSettingsSchema),
    root: record({ defaultUsername: any(null) }, true),
  },
  true,
);

const timerRuntime = record({ running: boolean(false), startTime: number(0), stashedTime: number(0) }, true);

export const sessionSchema: Schema = record(
  {
    selectedCuesEditByUsername: dict(list(text())),
    selectedCuesPerformanceByUsername: dict(list(text())),
    cueStandbyStates: dict(text()),
    root: record({ timers: dict(timerRuntime) }, true),
  },
  true,
);
