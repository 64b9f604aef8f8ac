// The manual's pages in list order: each one's name (used in links, the URL fragment and the
// core's stored last page), title, icon and Markdown text (pages/<name>.md). The names are the
// core's list of pages (common/preferences), no more and no fewer; hosting and joining a
// collaboration session is told on the File Management page.
import type { SvgIconComponent } from "@mui/icons-material";
import AccessTimeIcon from "@mui/icons-material/AccessTime";
import CategoryIcon from "@mui/icons-material/Category";
import ContentCopyIcon from "@mui/icons-material/ContentCopy";
import DashboardIcon from "@mui/icons-material/Dashboard";
import DataObjectIcon from "@mui/icons-material/DataObject";
import DrawIcon from "@mui/icons-material/Draw";
import EditNoteIcon from "@mui/icons-material/EditNote";
import ExtensionIcon from "@mui/icons-material/Extension";
import FindInPageIcon from "@mui/icons-material/FindInPage";
import FlagIcon from "@mui/icons-material/Flag";
import FolderIcon from "@mui/icons-material/Folder";
import FormatListBulletedIcon from "@mui/icons-material/FormatListBulleted";
import FormatListNumberedIcon from "@mui/icons-material/FormatListNumbered";
import GridOnIcon from "@mui/icons-material/GridOn";
import HomeIcon from "@mui/icons-material/Home";
import HourglassBottomIcon from "@mui/icons-material/HourglassBottom";
import InfoIcon from "@mui/icons-material/Info";
import KeyboardIcon from "@mui/icons-material/Keyboard";
import LinkIcon from "@mui/icons-material/Link";
import MergeTypeIcon from "@mui/icons-material/MergeType";
import NavigationIcon from "@mui/icons-material/Navigation";
import PaletteIcon from "@mui/icons-material/Palette";
import PictureAsPdfIcon from "@mui/icons-material/PictureAsPdf";
import PlayCircleIcon from "@mui/icons-material/PlayCircle";
import ReportProblemIcon from "@mui/icons-material/ReportProblem";
import RouterIcon from "@mui/icons-material/Router";
import SensorsIcon from "@mui/icons-material/Sensors";
import SettingsRemoteIcon from "@mui/icons-material/SettingsRemote";
import TableChartIcon from "@mui/icons-material/TableChart";
import TimerIcon from "@mui/icons-material/Timer";
import TuneIcon from "@mui/icons-material/Tune";
import ViewListIcon from "@mui/icons-material/ViewList";
import WarningIcon from "@mui/icons-material/Warning";
import WidgetsIcon from "@mui/icons-material/Widgets";

export interface DocumentationPageRecord {
  id: string;
  title: string;
  markdown: string;
  icon: SvgIconComponent;
  parent?: string;
}

const texts = import.meta.glob<string>("./pages/*.md", { eager: true, query: "?raw", import: "default" });

const list: Array<[id: string, title: string, icon: SvgIconComponent]> = [
  ["Overview", "Overview", HomeIcon],
  ["FileManagement", "File Management", FolderIcon],
  ["Cues", "Cues", FormatListBulletedIcon],
  ["CueCategories", "Cue Categories", CategoryIcon],
  ["CopyPaste", "Copy/Paste", ContentCopyIcon],
  ["Annotation", "Annotation", DrawIcon],
  ["RenumberCues", "Renumber Cues", FormatListNumberedIcon],
  ["GoToCue", "Go To Cue", NavigationIcon],
  ["Find", "Find", FindInPageIcon],
  ["TableView", "Table View", TableChartIcon],
  ["AboutFile", "About File", InfoIcon],
  ["EditMode", "Edit Mode", EditNoteIcon],
  ["PerformanceMode", "Performance Mode", PlayCircleIcon],
  ["PerformanceModeControls", "Performance Mode Controls", KeyboardIcon],
  ["PerformanceViewCustomization", "Performance View Customization", DashboardIcon],
  ["Widgets", "Widgets", WidgetsIcon],
  ["Warnings", "Warnings", WarningIcon],
  ["ImportingNewPdf", "Importing new PDF", PictureAsPdfIcon],
  ["PdfExport", "PDF Export", PictureAsPdfIcon],
  ["CsvExport", "CSV Export", GridOnIcon],
  ["MergingShows", "Merging Shows", MergeTypeIcon],
  ["CueExtensions", "Cue Extensions", ExtensionIcon],
  ["CueFlags", "Cue Flags", FlagIcon],
  ["ShowTimer", "Show Timers", TimerIcon],
  ["OscApi", "OSC API", SettingsRemoteIcon],
  ["OscControl", "Control API", TuneIcon],
  ["OscResources", "Resource API", DataObjectIcon],
  ["OscReferences", "Item References", LinkIcon],
  ["OscResourceCues", "OSC: Cues", ViewListIcon],
  ["OscResourceCueCategories", "OSC: Cue Categories", PaletteIcon],
  ["OscResourceTimers", "OSC: Timers", HourglassBottomIcon],
  ["OscResourceNetworkDestinations", "OSC: Network Destinations", RouterIcon],
  ["OscResourceWarnings", "OSC: Warnings", ReportProblemIcon],
  ["Osc", "OSC Cue Extension", SensorsIcon],
  ["Clock", "Clock", AccessTimeIcon],
];

export const DOCUMENTATION_PAGES: readonly DocumentationPageRecord[] = list.map(([id, title, icon]) => ({
  id, title, icon, markdown: texts[`./pages/${id}.md`] ?? "",
}));

const byId = new Map(DOCUMENTATION_PAGES.map((p) => [p.id, p]));
export const START_PAGE = "Overview";
export function documentationPage(id: string): DocumentationPageRecord | undefined {
  return byId.get(id);
}
