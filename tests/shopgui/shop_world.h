// One shop test's world: a private display, the loopback vendor service with
// published chart sets, the host's configuration and data folders, and runs
// of `kavhost shop` whose JSON lines the test reads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "test_charts.h"
#include "vendor_service_fixture.h"
#include "xvfb_display.h"
#include "zip_builder.h"

namespace kavtest {

namespace fs = std::filesystem;

// A test derived from ShopWorld first puts charts on the service with publish and names the sets
// the account holds with setAccountSets. The two are independent, so a set that should be both
// listed and downloadable needs both calls. runShop adds the login to its arguments and hands over
// to runKavhost, which starts the program through a shell, waits for it and returns its output as
// a ShopRun. Files below one temporary root carry the state from run to run, so a second run in
// the same test sees what the first one saved.
constexpr char kTestUser[] = "skipper@example.org";
constexpr char kTestPassword[] = "p&ss=w rd";
constexpr char kTestApiKey[] = "0123456789abcdef0123456789abcdef01234567";

struct PublishedChart {
  // Without an archive name, PublishedChart("A1") is offered as "A1.zip"; the chart inside is
  // named after the chart in either case.
  PublishedChart(std::string chartName, std::string chartEdition = "1",
                 std::string archiveFile = "")
      : name(std::move(chartName)),
        edition(std::move(chartEdition)),
        archive(std::move(archiveFile)) {}
  std::string name;  // the chart file's stem, e.g. "A1"
  std::string edition;
  std::string archive;  // the archive's name; empty: name + ".zip"
  std::string archiveName() const { return archive.empty() ? name + ".zip" : archive; }
};

struct PublishedSet {
  PublishedSet(std::string setSku, std::string setName, std::string setCode,
               std::vector<PublishedChart> setCharts)
      : sku(std::move(setSku)),
        name(std::move(setName)),
        code(std::move(setCode)),
        charts(std::move(setCharts)) {}
  std::string sku;
  std::string name;
  std::string code;
  std::vector<PublishedChart> charts;
  // When false, publish writes no thumbnail file for the set.
  bool thumbnail = true;
};

// The service serves a URL path's file by its decoded name.
inline std::string percentDecoded(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' with fewer than two characters after it is copied as it stands. Otherwise hex digits
    // must follow, as std::stoi throws when it finds none. "A%201.zip" becomes "A 1.zip"; a '+'
    // stays a '+'.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A small valid PNG of one colour.
inline std::string tinyPng(int width, int height, unsigned char r, unsigned char g,
                           unsigned char b) {
  // PNG stores its integers with the high byte first, so 64 is written as 00 00 00 40.
  auto be32 = [](std::string &s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
  };
  auto chunk = [&](std::string &out, const char *type, const std::string &data) {
    be32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined before
    // crc32 runs over them.
    const std::string body = std::string(type) + data;
    out += body;
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()),
                                          static_cast<uInt>(body.size()))));
  };
  std::string header;
  be32(header, width);
  be32(header, height);
  // Eight bits per channel, RGB, then the standard compression and filter methods and no
  // interlacing. The length is given because the literal holds zero bytes, at the first of which
  // the string would otherwise end.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Each PNG row starts with its filter type, 0 for none. A 64 x 48 picture therefore has 48 *
    // (1 + 3 * 64) = 9264 raw bytes.
    raw += '\0';
    for (int x = 0; x < width; ++x)
      raw += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  }
  // compressBound gives the worst case; compress then sets packedSize to the bytes really used,
  // and the resize below drops the rest, which would otherwise end up in the IDAT chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef *>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

// A real chart file for a chart of the set, small and georeferenced.
inline std::string chartBytes(const std::string &name) {
  bapfix::MercatorChartOptions options;
  options.width = 96;
  options.height = 64;
  options.name = name;
  const std::vector<uint8_t> bytes = bapfix::encodeBap(bapfix::makeMercatorChart(options)).bytes;
  return std::string(bytes.begin(), bytes.end());
}

// The queries compare raw text and do not parse JSON: key order and spacing count, and text passed
// in must be written as it appears in the output, escapes included.
struct ShopRun {
  int exitCode = -1;
  std::vector<std::string> lines;  // stdout, one JSON object each
  std::string log;                 // stderr

  bool has(const std::string &line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool hasStatus(const std::string &text) const {
    return has("{\"type\":\"status\",\"text\":\"" + text + "\"}");
  }
  bool hasMessageBox(const std::string &text) const {
    return has("{\"type\":\"messagebox\",\"text\":\"" + text +
               "\",\"caption\":\"kav_pi Message\"}");
  }
  // The archive a status line names, "<status>  [<stem>.<pid>.BZB]": the
  // archive's file in the temporary area carries the host's process id.
  // Empty when no status line names one so.
  std::string archiveInStatus(const std::string &status, const std::string &stem) const {
    const std::string head = "{\"type\":\"status\",\"text\":\"" + status + "  [" + stem + ".";
    const std::string tail = ".BZB]\"}";
    for (const std::string &l : lines) {
      // The size test keeps head and tail from sharing characters: "[A1.BZB]" matches both for the
      // stem A1 through its single dot, and the length computed below would wrap. "[A1.4711.BZB]"
      // leaves "4711" and gives "A1.4711.BZB".
      if (l.rfind(head, 0) != 0 || l.size() < head.size() + tail.size() ||
          l.compare(l.size() - tail.size(), tail.size(), tail) != 0)
        continue;
      const std::string pid = l.substr(head.size(), l.size() - head.size() - tail.size());
      if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos)
        return stem + "." + pid + ".BZB";
    }
    return "";
  }
  size_t count(const std::string &type) const {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string &l) {
      // The closing quote belongs to the match, so counting "chart" does not count "chartset"
      // lines. The type must be the line's first key.
      return l.find("{\"type\":\"" + type + "\"") == 0;
    });
  }
  // The chart-set line of a SKU, or empty.
  std::string chartSet(const std::string &sku) const {
    for (const std::string &l : lines) {
      // The quote after the SKU keeps SKU1 from matching SKU10. If a set is reported more than
      // once, the first line is returned.
      if (l.find("{\"type\":\"chartset\",\"sku\":\"" + sku + "\"") == 0) return l;
    }
    return "";
  }
  std::string dump() const {
    std::string all;
    for (const std::string &l : lines) all += l + "\n";
    return all + "--- stderr:\n" + log;
  }
};

class ShopWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion here leaves SetUp at once and the test body does not run, but
    // TearDown still does; m_root is then still empty and nothing is removed.
    if (!m_display.ok()) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(m_service.ok());
    std::string tmpl = (fs::temp_directory_path() / "kav-shopgui-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    fs::create_directories(runDir());
    // The XDG convention wants a runtime directory that only its owner can access, whatever the
    // umask gave it.
    fs::permissions(runDir(), fs::perms::owner_all);
    fs::create_directories(dataDir());
    fs::create_directories(installDir());
    std::ofstream(passwordFile()) << kTestPassword << "\n";
    // Gives the service the test's login with no chart sets; a later call replaces the whole
    // account.
    setAccountSets({});
  }
  void TearDown() override {
    if (!m_root.empty()) fs::remove_all(m_root);
  }

  fs::path runDir() const { return m_root / "run"; }
  fs::path dataDir() const { return m_root / "data"; }
  fs::path installDir() const { return m_root / "install"; }
  // A test that sets m_configDir must do so before the configuration is written and must create
  // the folder, as writeConfig only opens the file.
  fs::path configFile() const {
    return (m_configDir.empty() ? m_root : m_configDir) / "kavhost.conf";
  }
  fs::path passwordFile() const { return m_root / "password.txt"; }
  std::string setURL(const std::string &code) const {
    return m_service.httpsBase() + "/sets/" + code + "/";
  }

  // Index, archives and thumbnail of a chart set on the service.
  void publish(const PublishedSet &set, const std::string &extraIndexXml = "") {
    std::string index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<charts>\n";
    for (const PublishedChart &chart : set.charts) {
      // Names go into the XML unescaped, so they must hold no markup characters. The index carries
      // the archive name as given, while the file is stored under its decoded name: "A%201.zip" is
      // listed, "A 1.zip" is written.
      index += "<chart><title>" + chart.name + "</title><raster_edition>" + chart.edition +
               "</raster_edition><x_quorel_bzb_name>" + chart.archiveName() +
               "</x_quorel_bzb_name></chart>\n";
      ZipBuilder zip;
      zip.file(chart.name + ".BAP", chartBytes(chart.name));
      m_service.writeFile("sets/" + set.code + "/" + percentDecoded(chart.archiveName()),
                          zip.bytes());
    }
    index += extraIndexXml + "</charts>\n";
    m_service.writeFile("sets/" + set.code + "/index.xml", index);
    if (set.thumbnail)
      m_service.writeFile("kav/" + set.sku + ".png", tinyPng(64, 48, 40, 120, 200));
  }

  // The account holds these chart sets.
  void setAccountSets(const std::vector<PublishedSet> &sets) {
    std::string products;
    for (const PublishedSet &set : sets) {
      if (!products.empty()) products += ",";
      // The text {https} is passed to the service as it stands; nothing here fills it in. The
      // values are not escaped for JSON, so quotes and backslashes in them would break the
      // account.
      products += "{\"sku\":\"" + set.sku + "\",\"name\":\"" + set.name +
                  "\",\"maplib\":{\"code\":\"" + set.code + "\",\"basedir\":\"{https}/sets/" +
                  set.code + "/\",\"index\":\"{https}/sets/" + set.code + "/index.xml\"}}";
    }
    m_service.setAccount(std::string("{\"email\":\"") + kTestUser + "\",\"password\":\"" +
                         kTestPassword + "\",\"api_key\":\"" + kTestApiKey +
                         "\",\"app_id\":\"30000\",\"products\":[" + products + "]}");
  }

  // The host's configuration: the service settings plus the given lines
  // (whole groups, e.g. "[PlugIns/kav_pi/charts]\nSKU1=Name;;").
  void writeConfig(const std::string &extra = "") {
    // Replaces the whole file, including anything an earlier run saved there. Lines in `extra`
    // that come before a group header of their own fall into the [PlugIns/kav_pi] group.
    std::ofstream(configFile()) << "[PlugIns/kav_pi]\nAccountServiceURL=" << m_service.accountURL()
                                << "\nThumbnailServerURL=" << m_service.thumbnailBase()
                                << "\nAPIKey=" << kTestApiKey
                                << "\nCABundle=" << m_service.caBundle() << "\n"
                                << extra;
  }

  std::string readConfig() const {
    std::ifstream in(configFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs kavhost with this world's folders; `args` follow the command.
  ShopRun runKavhost(const std::string &command, std::vector<std::string> args) const {
    // Only a missing configuration is written, so the test's own file or one kept from an earlier
    // run stays. The cast is needed because writeConfig is not const; it changes the file and no
    // member.
    if (!fs::exists(configFile())) const_cast<ShopWorld *>(this)->writeConfig();
    std::vector<std::string> argv = {m_program,    "--config",         configFile().string(),
                                     "--data-dir", dataDir().string(), command};
    argv.insert(argv.end(), args.begin(), args.end());
    // Paths and arguments stand in single quotes, so spaces survive but a single quote inside one
    // would end it early. The two locale values are unquoted and must be plain words. Relative
    // paths given to the program resolve against m_root.
    std::string commandLine = "cd '" + m_root.string() + "' && env XDG_RUNTIME_DIR='" +
                              runDir().string() + "' DISPLAY='" + m_display.name() +
                              "' LANGUAGE=" + m_languages + " LANG=" + m_lang + " LC_ALL=" + m_lang;
    for (const std::string &a : argv) commandLine += " '" + a + "'";
    // Every run overwrites these two files, so their contents are copied into the ShopRun before
    // returning and earlier results stay valid.
    const fs::path out = m_root / "stdout.txt", err = m_root / "stderr.txt";
    commandLine += " > '" + out.string() + "' 2> '" + err.string() + "'";
    ShopRun run;
    const int status = system(commandLine.c_str());
    // -1 means that the shell could not be started or did not exit normally.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream lines(out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    std::ifstream log(err);
    std::stringstream s;
    s << log.rdbuf();
    run.log = s.str();
    return run;
  }

  ShopRun runShop(std::vector<std::string> args) const {
    std::vector<std::string> all = {"--user", kTestUser, "--password-file",
                                    passwordFile().string()};
    all.insert(all.end(), args.begin(), args.end());
    return runKavhost("shop", all);
  }

  // Members are destroyed in reverse order, so the display outlives the service. Both are built
  // before SetUp, which can therefore ask them whether they started.
  XvfbDisplay m_display;
  VendorService m_service;
  fs::path m_root;
  // Where the host's configuration lives when not in the root.
  fs::path m_configDir;
  // The locale of the runs: LANG and LC_ALL, and LANGUAGE.
  std::string m_lang = "C";
  std::string m_languages = "C";
  // A test may point this at another copy of the program, as long as it does so before the run.
  std::string m_program = std::string(KAV_BIN_DIR) + "/kavhost";
};

}  // namespace kavtest
