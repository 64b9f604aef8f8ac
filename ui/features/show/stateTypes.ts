// The shapes of the show and session state objects as the screens read them.
import type { CueCategory, CueState } from "../cues/cueTypes";

export interface TimerDefinition {
  id: string;
  name: string;
  color: string;
  direction: string;
  startingAt: number;
  allowNegative: boolean;
  [key: string]: unknown;
}

export interface NetworkDestination {
  id: string;
  name: string;
  ipAddress: string | null;
  port: number | string | null; // as the show holds it: a number or the text typed
  [key: string]: unknown;
}

export interface ShowSettings {
  cueScale: number;
  cueDestinationScale: number;
  independantNumbersForCueCategories: boolean;
  networkDestinations: NetworkDestination[];
  timers: TimerDefinition[];
  disabledWarningTypes: string[];
  [key: string]: unknown;
}

export interface WidgetPosition {
  x: number;
  y: number;
  horizontalAnchor: string;
  verticalAnchor: string;
}
export interface WidgetSize {
  width: number;
  height: number;
}
export interface Widget {
  id: string;
  widgetType: unknown;
  position: WidgetPosition;
  size: WidgetSize;
  [key: string]: unknown;
}
export interface Layout {
  widgets: Widget[];
  [key: string]: unknown;
}

export interface TableViewOptions {
  zoomLevel: number;
  columnWidths: Record<string, number>;
}
export interface DocumentWindowState {
  x: number;
  y: number;
  width: number;
  height: number;
  isOpen: boolean;
}
export interface ViewSettings {
  currentWindow: string;
  zoomLevel: number;
  tableViewOptions: TableViewOptions;
  documentWindowStates: Record<string, DocumentWindowState>;
  cueCategoryVisibility: Record<string, string>;
  showViewMode: string;
  [key: string]: unknown;
}
export interface PdfExportSettings {
  printWithCues: string;
  includeOnlyVisibleCues: boolean;
  generateTitlePage: boolean;
}
export interface CsvExportSettings {
  format: string;
  standardTable: { selectedColumns: string[]; visibilityOption: string };
  etcEos: { cueListNumber: string; visibilityOption: string };
}
export interface UserSettings {
  viewSettings: ViewSettings;
  performanceLayout: Layout;
  widgetsWindowLayout: Layout;
  pdfExportSettings: PdfExportSettings;
  csvExportSettings: CsvExportSettings;
  disableHorizontalSnapping: boolean;
  disableVerticalSnapping: boolean;
  performanceCueFollowMode: string;
  performanceCueJumpPosition: number;
  activeSettingsSection: string | null;
  [key: string]: unknown;
}

export interface ShowState {
  cues: CueState[];
  cueCategories: CueCategory[];
  settings: ShowSettings;
  userSettingsByUsername: Record<string, UserSettings>;
  root: { defaultUsername: string | null; [key: string]: unknown };
  [key: string]: unknown;
}

// How the script and the table follow the performance selection.
export type FollowMode = "manualScrolling" | "jumpWhenOffScreen" | "pageByPage" | "alwaysFollow";

export interface TimerRuntime {
  running: boolean;
  startTime: number;
  stashedTime: number;
}
export interface SessionState {
  selectedCuesEditByUsername: Record<string, string[]>;
  selectedCuesPerformanceByUsername: Record<string, string[]>;
  cueStandbyStates: Record<string, string>;
  root: { timers: Record<string, TimerRuntime>; [key: string]: unknown };
  [key: string]: unknown;
}
