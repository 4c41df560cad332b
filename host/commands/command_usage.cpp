/*
 * Keeps one table of the commands and builds the program's help and usage texts from it. A lookup
 * by exact name finds a command's row, and its synopsis is then laid out one form under another
 * for both the command's help and its usage errors, while the general help takes just the first
 * line of each. An unknown name is no failure here: it gives false, an empty text or a shorter
 * message. Nearly everything returns a string for the caller to print; only usageError reports to
 * the session itself. The table is constant, so the calls need no order.
 */
#include "command_usage.h"

#include <algorithm>

#include "host_session.h"

namespace kavhost {
namespace {

// One row of the table. The pointers refer to string literals, so a row owns nothing and stays
// valid for the whole run.
struct Command {
  const char *name;
  // The lines after "usage: kavhost ", one per form; a line that starts
  // with a blank goes on with the form above it.
  const char *synopsis;
  // Ends with a newline of its own, since commandHelp appends it as it is.
  const char *help;      // what it does and its options
};

// The rows appear in the general help in this order. A name has to match the one its command
// passes to usageError, as "shop" does, or the error comes out without its synopsis. The first
// line of a synopsis should make sense alone, because the general help shows no more: of render's
// two forms on four lines it prints only the first line.
const Command kCommands[] = {
    {"plugin", "plugin", "Prints the plug-in's names, versions, capabilities and chart classes.\n"},
    {"info", "info [--header-only] CHART...",
     "Opens each chart as the plotter does and prints its details, one JSON line a chart.\n"
     "A chart that cannot be opened has only its path, \"init\" and the reason in \"error\"\n"
     "(also on standard error), and the status is 1.\n"
     "  --header-only    read the header alone, as the plotter's chart database does\n"},
    {"scan", "scan DIR...",
     "Opens every .BAP chart below the folders (any letter case), header only, and prints\n"
     "one JSON line a chart and a closing count; a chart that fails has its reason in\n"
     "\"error\".\n"},
    {"render",
     "render CHART|DIR... --center LAT,LON --ppm P|--scale N --size WxH\n"
     "       [--rotation DEG] [--scheme S] -o OUT.png\n"
     "render CHART|DIR... --frames FILE --size WxH [--rotation DEG] [--scheme S]\n"
     "       [-o OUT.png]",
     "Draws one view of the chart into a PNG and prints a JSON line for it, with the view\n"
     "pixels per metre drawn (\"ppm\") and the true scale at the centre (\"scale\", 1:N at\n"
     "96 pixels to the inch); or draws the views of a frames file (\"lat lon ppm\" per\n"
     "line) and prints each frame's time. Several charts or a folder are drawn as one\n"
     "quilt, the line naming the charts drawn. A scale beyond the viewer's limits for the\n"
     "chart is drawn at the limit; it, a view wholly off the charts, a quilt that draws\n"
     "none of them and a chart with rows that cannot be read get a warning.\n"
     "  --center LAT,LON the view's centre in degrees; latitude within -90 to 90\n"
     "  --ppm P          view pixels per metre, above 0\n"
     "  --scale N        the true scale 1:N at the view's centre instead, N at least 1\n"
     "  --size WxH       the picture in whole pixels, each side 1 to 16384\n"
     "  --rotation DEG   the view's up this many degrees clockwise from north; a chart set\n"
     "                   is drawn north-up without it, a single chart in its own grid\n"
     "  --scheme S       rgb, day (the default), dusk or night\n"
     "  -o OUT.png       the picture to write\n"},
    {"thumbnail", "thumbnail CHART --size WxH [--scheme S] -o OUT.png",
     "Writes the chart's overview bitmap into a PNG and prints a JSON line with its size:\n"
     "the chart shrunk by the largest whole factor that keeps it at least WxH, so a side\n"
     "may come out larger than asked (up to twice); a chart smaller than WxH is unscaled.\n"},
    {"bits", "bits CHART --rect X,Y,W,H [--scheme S] [--subsample N | --outsize WxH] -o FILE",
     "Writes the raw RGB pixels of a rectangle of the chart, clipped to the chart, and\n"
     "prints a JSON line with the rectangle written.\n"
     "  --rect X,Y,W,H   chart pixels; the part on the chart is written\n"
     "  --subsample N    decodes only every Nth row; the rows between are written black,\n"
     "                   so the file keeps the rectangle's full size\n"
     "  --outsize WxH    a copy of the (clipped) rectangle at WxH by nearest pixels: each\n"
     "                   pixel is the chart pixel under its centre, as GDAL's -outsize\n"
     "                   with -r nearest\n"},
    {"topix", "topix CHART",
     "Reads \"lat lon\" lines from standard input and prints the chart pixel of each.\n"
     "A latitude is within -90 to 90; a longitude beyond -180 to 180 wraps (up to a\n"
     "million degrees). A line that is not two such numbers ends the command with its\n"
     "line number.\n"},
    {"tolatlon", "tolatlon CHART",
     "Reads \"x y\" chart pixel lines from standard input and prints the position of each,\n"
     "the longitude within -180 to 180. A line that is not two finite numbers within\n"
     "2147483647 either way ends the command with its line number.\n"},
    {"view",
     "view CHART|DIR... [--size WxH] [--scheme S] [--center LAT,LON]\n"
     "     [--ppm P|--scale N] [--split] [--script FILE]",
     "Shows the charts in a window (needs a display); several charts or a folder as one quilt,\n"
     "the most detailed chart drawn where charts overlap. It opens on the whole first chart\n"
     "(of a quilt, the least detailed one).\n"
     "  --size WxH       the chart area, 1000x700 when not given\n"
     "  --scheme S       rgb, day (the default), dusk or night\n"
     "  --center LAT,LON open centred there\n"
     "  --ppm P          open at P view pixels per metre\n"
     "  --scale N        open at the true scale 1:N at the centre\n"
     "  --split          two canvases side by side, each with its own view\n"
     "  --script FILE    drive the window with the actions of FILE, one a line (see the\n"
     "                   manual page: drag, move, click, wheel, key, canvas, shot, report,\n"
     "                   times, memory, quit)\n"
     "Keys and mouse:\n"
     "  drag, arrow keys           pan\n"
     "  wheel, + and -             zoom through the preferred scales (wheel about the pointer)\n"
     "  Home                       the whole chart (of a set, its least detailed one)\n"
     "  Page Down, Page Up         the next (more detailed) or previous (less detailed) chart\n"
     "  0 1 2 3                    colour scheme RGB, day, dusk, night\n"
     "  d                          position in degrees and minutes or decimal degrees\n"
     "  n                          north-up or chart-up (as the chart at the centre lies)\n"
     "  m, then two clicks         measure distance and true bearing (or drag with Shift)\n"
     "  click                      the canvas of a split window that takes the keys\n"
     "  q, Esc, Ctrl+Q             quit\n"},
    {"shop",
     "shop [--user EMAIL --password-file FILE] [--refresh] [--select SKU] [--install | --update]\n"
     "     [--choose-dir DIR] [--cancel-after-bytes N] [--close-after-bytes N]\n"
     "     [--screenshot FILE.png]",
     "Opens the options dialog with the chart shop page (needs a display). With options it\n"
     "drives the page without a person and prints what it shows as JSON lines.\n"
     "  --user EMAIL --password-file FILE   the login's answers (the file's first line)\n"
     "  --refresh        press Refresh\n"
     "  --select SKU     select the chart set\n"
     "  --install, --update                 press the install or update button\n"
     "  --choose-dir DIR the folder chooser's answer; created when missing\n"
     "  --cancel-after-bytes N, --close-after-bytes N\n"
     "                   cancel, or close the dialog, once an archive has N bytes\n"
     "  --screenshot FILE.png               a picture of the dialog at the end\n"},
};

// Compares the whole name, case included, so "Shop" or "sho" is not found. Null means no such
// command, and callers test for it before reading the row.
const Command *find(const std::string &name) {
  for (const Command &command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

// "usage: kavhost " before each form of the synopsis, and as much blank
// before a line that goes on with the form above it.
std::string usageLines(const std::string &synopsis) {
  std::string out;
  size_t start = 0;
  // The bound is "less than or equal" so that an empty synopsis still gives one line. It also
  // means that a synopsis must not end with a newline: the empty rest after it would be printed as
  // a further form, a bare "kavhost".
  while (start <= synopsis.size()) {
    // Without a further newline find gives npos, the largest size_t, which min turns into the end
    // of the text. The last line is thus cut correctly, and the start set from it lies past the
    // end and stops the loop.
    const size_t end = std::min(synopsis.find('\n', start), synopsis.size());
    const std::string line = synopsis.substr(start, end - start);
    // The leading blank is only tested, not removed, so it adds to the indent. The second line of
    // render's synopsis has 7 blanks of its own and lands in column 22, just under what follows
    // "usage: kavhost render ".
    const bool goesOn = !line.empty() && line[0] == ' ';
    // All three prefixes are 15 characters wide: "usage: " is 7 and "kavhost " is 8, and the other
    // two make up the same width with blanks. An empty result marks the first line, and that is
    // tested first, so "usage:" appears exactly once whatever the line starts with.
    out += (out.empty() ? "usage: kavhost " : goesOn ? "               " : "       kavhost ") + line +
           "\n";
    // Steps over the newline itself, so it does not show up at the start of the next line.
    start = end + 1;
  }
  return out;
}

}  // namespace

// Lets a caller tell an unknown name apart before asking for its help, which would just be empty.
bool isCommand(const std::string &name) { return find(name) != nullptr; }

// The introduction and the host options are fixed text, to be kept in step by hand with the
// options the host accepts; the command list below them follows the table.
std::string hostUsage() {
  std::string text =
      "usage: kavhost [HOST OPTION...] COMMAND [ARGUMENT...]\n"
      "Loads the kav_pi plug-in as the chart plotter does and runs one command with it.\n"
      "Commands print JSON lines on standard output and errors on standard error.\n\n"
      "Host options:\n"
      "  --plugin PATH     the plug-in library (default: the one beside this program)\n"
      "  --config FILE     the host's configuration file\n"
      "  --data-dir DIR    the host's data folder (also of kavhost.log)\n"
      "  --choose-dir DIR  the folder chooser's answer\n"
      "  --headless        open no window: a message box becomes a line on standard\n"
      "                    error; the chart commands never open one, and view and shop,\n"
      "                    which are windows, refuse it\n"
      "  --verbose         the plug-in's and the host's messages on standard error too\n"
      "  --help            this text; kavhost COMMAND --help tells of one command\n"
      "  --version         the version of kavhost\n\n"
      "Commands:\n";
  for (const Command &command : kCommands) {
    const std::string synopsis = command.synopsis;
    // Shows the synopsis up to its first newline. For a one-line synopsis such as "scan DIR..."
    // find gives npos, and substr then takes the whole of it.
    text += "  " + synopsis.substr(0, synopsis.find('\n')) + "\n";
  }
  return text;
}

// The synopsis lines already end with a newline, so the one added here makes a blank line before
// the help. An unknown name gives an empty string, not an error.
std::string commandHelp(const std::string &name) {
  const Command *command = find(name);
  return command ? usageLines(command->synopsis) + "\n" + command->help : std::string();
}

// The problem comes first, for example "kavhost shop: option --user needs a value", then the
// command's forms and a pointer to its help. For a name outside the table the first line is the
// whole text. Either way the result ends with a newline, which usageError relies on.
std::string usageErrorText(const std::string &name, const std::string &problem) {
  const Command *command = find(name);
  std::string text = "kavhost " + name + ": " + problem + "\n";
  if (command) text += usageLines(command->synopsis) + "see kavhost " + name + " --help\n";
  return text;
}

// Returns the status for a malformed command line, so a command can report the problem and leave
// in one statement, as runShopCommand does.
int usageError(HostSession &session, const std::string &name, const std::string &problem) {
  std::string text = usageErrorText(name, problem);
  // Removes the closing newline before the text goes to the session. The text is never empty,
  // which pop_back requires, because usageErrorText writes its first line for any name.
  text.pop_back();
  session.error(text);
  return 2;
}

// Only builds the sentence; the caller prints it and picks the status. Shop and view use it
// instead of usageError, so a missing display brings no synopsis with it. The reason goes inside
// the brackets, ahead of the xvfb-run hint, and should therefore be a short phrase without a full
// stop.
std::string needsDisplayText(const std::string &command, const std::string &reason) {
  return "kavhost " + command + ": needs a display (" + reason + "; xvfb-run -a gives one)";
}

}  // namespace kavhost
