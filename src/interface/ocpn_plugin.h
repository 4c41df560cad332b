// Our layer of the chart plotter's plug-in interface: the base classes, the
// records and the host functions the plug-in relies on. The host (kavhost on
// this machine) provides the functions; the plug-in only calls them.
#pragma once

#include <wx/wx.h>
#include <wx/fileconf.h>
#include <wx/region.h>
#include <wx/scrolwin.h>
#include <wx/notebook.h>

// Keeps the marked symbols, including the class type information and virtual tables, visible to
// the dynamic linker even when the library is built with hidden visibility.
#define DECL_EXP __attribute__((visibility("default")))

// Capability bits returned by the plug-in's Init.
constexpr int INSTALLS_TOOLBOX_PAGE = 0x00000020;
// Each capability is a separate bit, so they are combined with OR: both together are 0x1020.
constexpr int INSTALLS_PLUGIN_CHART = 0x00001000;

// The host's view of the screen.
class PlugIn_ViewPort {
 public:
  // Host and plug-in each compile their own field offsets, so the order and types of these fields
  // are part of the binary interface.
  double clat = 0;            // centre latitude
  double clon = 0;            // centre longitude
  double view_scale_ppm = 0;  // view pixels per metre
  double skew = 0;            // radians
  double rotation = 0;        // radians
  float chart_scale = 0;
  int pix_width = 0;
  int pix_height = 0;
  wxRect rv_rect;             // the view rectangle
  bool b_quilt = false;
  int m_projection_type = 0;
  double lat_min = 0, lat_max = 0, lon_min = 0, lon_max = 0;
  bool bValid = false;
};

// Filled in by GetChartExtent. An untouched extent is all zeros, which looks like a point at 0, 0,
// so the returned bool has to be checked first.
class ExtentPI {
 public:
  double SLAT = 0;
  double WLON = 0;
  double NLAT = 0;
  double ELON = 0;
};

// The values cross the library boundary as plain numbers, and most are numbered by position.
// Inserting an entry in the middle would shift every later one.
enum ChartTypeEnumPI {
  PI_CHART_TYPE_UNKNOWN = 0,
  PI_CHART_TYPE_DUMMY,
  PI_CHART_TYPE_DONTCARE,
  PI_CHART_TYPE_KAP,
  PI_CHART_TYPE_GEO,
  PI_CHART_TYPE_S57,
  PI_CHART_TYPE_CM93,
  PI_CHART_TYPE_CM93COMP,
  PI_CHART_TYPE_PLUGIN  // 8
};

enum ChartFamilyEnumPI {
  PI_CHART_FAMILY_UNKNOWN = 0,
  PI_CHART_FAMILY_RASTER,  // 1
  PI_CHART_FAMILY_VECTOR,
  PI_CHART_FAMILY_DONTCARE
};

enum OcpnProjTypePI {
  PI_PROJECTION_UNKNOWN = 0,
  PI_PROJECTION_MERCATOR,             // 1
  PI_PROJECTION_TRANSVERSE_MERCATOR,  // 2
  PI_PROJECTION_POLYCONIC             // 3: conic charts
};

enum ChartDepthUnitTypePI {
  PI_DEPTH_UNIT_UNKNOWN = 0,
  PI_DEPTH_UNIT_FEET,
  PI_DEPTH_UNIT_METERS,
  PI_DEPTH_UNIT_FATHOMS
};

enum OptionsParentPI {
  PI_OPTIONS_PARENT_DISPLAY = 0,
  PI_OPTIONS_PARENT_CONNECTIONS,
  PI_OPTIONS_PARENT_CHARTS,  // 2
  PI_OPTIONS_PARENT_SHIPS,
  PI_OPTIONS_PARENT_UI,
  PI_OPTIONS_PARENT_PLUGINS
};

// Success is 0 and unknown is -1, so a bare truth test reads both wrongly; compare with the named
// values.
enum _OCPN_DLStatus {
  OCPN_DL_UNKNOWN = -1,
  OCPN_DL_NO_ERROR = 0,
  OCPN_DL_FAILED = 1,
  OCPN_DL_ABORTED = 2,
  OCPN_DL_USER_TIMEOUT = 4,
  OCPN_DL_STARTED = 8
};

// The folder chooser's answer when the user accepted.
constexpr int PI_DIR_SELECTOR_OK = 5100;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Base of every plug-in object; the host calls it through these slots.
class DECL_EXP opencpn_plugin {
 public:
  // The pointer is only stored: nothing in these base classes uses or frees it.
  explicit opencpn_plugin(void *pmgr) : m_pmgr(pmgr) {}
  // Virtual, so that deleting through the base pointer that destroy_pi receives runs the derived
  // destructor.
  virtual ~opencpn_plugin() {}

  // The order of the virtual functions fixes their slots in the table the host calls through.
  // Reordering or inserting one would make the host call the wrong function.
  virtual int Init() { return 0; }
  virtual bool DeInit() { return true; }
  // The later versions below do not override these two, so a plug-in derived from any of them
  // reports 1.2 unless it overrides them itself.
  virtual int GetAPIVersionMajor() { return 1; }
  virtual int GetAPIVersionMinor() { return 2; }
  virtual int GetPlugInVersionMajor() { return 1; }
  virtual int GetPlugInVersionMinor() { return 0; }
  virtual wxBitmap *GetPlugInBitmap() { return nullptr; }
  virtual wxString GetCommonName() { return wxEmptyString; }
  virtual wxString GetShortDescription() { return wxEmptyString; }
  virtual wxString GetLongDescription() { return wxEmptyString; }
  virtual void SetDefaults() {}
  virtual int GetToolbarToolCount() { return 0; }
  virtual int GetToolboxPanelCount() { return 0; }
  virtual void SetupToolboxPanel(int, wxNotebook *) {}
  virtual void OnCloseToolboxPanel(int, int) {}
  virtual void ShowPreferencesDialog(wxWindow *) {}
  virtual bool RenderOverlay(wxMemoryDC *, PlugIn_ViewPort *) { return false; }
  virtual void SetCursorLatLon(double, double) {}
  virtual void SetCurrentViewPort(PlugIn_ViewPort &) {}
  virtual void SetPositionFix(double, double) {}
  virtual void SetNMEASentence(wxString &) {}
  virtual void SetAISSentence(wxString &) {}
  virtual void ProcessParentResize(int, int) {}
  virtual void SetColorScheme(int) {}
  virtual void OnToolbarToolCallback(int) {}
  virtual void OnContextMenuItemCallback(int) {}
  virtual void UpdateAuiStatus() {}
  virtual wxArrayString GetDynamicChartClassNameArray() { return wxArrayString(); }

 protected:
  void *m_pmgr;
};

// The versions of the interface up to the one this plug-in implements; each
// adds its slots after those of the one before.
class DECL_EXP opencpn_plugin_16 : public opencpn_plugin {
 public:
  explicit opencpn_plugin_16(void *pmgr) : opencpn_plugin(pmgr) {}
  // Both overlay slots stay callable on the later versions.
  using opencpn_plugin::RenderOverlay;
  // Without the using-declaration this overload would hide the wxMemoryDC one, as name lookup
  // stops at the first class that declares the name. A derived class that overrides just one of
  // the two hides the other again in the same way.
  virtual bool RenderOverlay(wxDC &, PlugIn_ViewPort *) { return false; }
  virtual void SetPluginMessage(wxString &, wxString &) {}
};

class DECL_EXP opencpn_plugin_17 : public opencpn_plugin_16 {
 public:
  explicit opencpn_plugin_17(void *pmgr) : opencpn_plugin_16(pmgr) {}
  virtual bool RenderGLOverlay(void *, PlugIn_ViewPort *) { return false; }
};

class DECL_EXP opencpn_plugin_18 : public opencpn_plugin_17 {
 public:
  explicit opencpn_plugin_18(void *pmgr) : opencpn_plugin_17(pmgr) {}
  // A slot of its own that does not forward to SetPositionFix; a plug-in overriding only one of
  // them reacts only to calls of that one.
  virtual void SetPositionFixEx(double, double) {}
};

class DECL_EXP opencpn_plugin_19 : public opencpn_plugin_18 {
 public:
  explicit opencpn_plugin_19(void *pmgr) : opencpn_plugin_18(pmgr) {}
  virtual void OnSetupOptions() {}
};

// Base of every chart class a plug-in adds; the host creates charts by class
// name and calls them only through these slots.
class DECL_EXP PlugInChartBase : public wxObject {
 public:
  // Creation by name uses the wxWidgets run-time class information, so a derived chart needs a
  // default constructor and its own dynamic class declaration. The real set-up belongs in Init,
  // which receives the path.
  PlugInChartBase() {}
  virtual ~PlugInChartBase() {}

  virtual wxString GetFileSearchMask() { return wxEmptyString; }
  virtual int Init(const wxString &full_path, int init_flags) { return 0; }
  virtual void SetColorScheme(int cs, bool bApplyImmediate) {}
  // With the default maximum below, a chart that overrides neither accepts scales from 1 to
  // 20,000,000.
  virtual double GetNormalScaleMin(double canvas_scale_factor, bool b_allow_overzoom) { return 1; }
  virtual double GetNormalScaleMax(double canvas_scale_factor, int canvas_width) { return 2e7; }
  // Returning the request unchanged means that the chart has no preferred scales.
  virtual double GetNearestPreferredScalePPM(double target_scale_ppm) { return target_scale_ppm; }
  virtual bool GetChartExtent(ExtentPI *pext) { return false; }
  virtual wxBitmap &RenderRegionView(const PlugIn_ViewPort &VPoint, const wxRegion &Region) {
    // The result is a reference, so it must name something that outlives the call; a member does,
    // a local bitmap would not. The default bitmap is empty and fails IsOk.
    return m_dummy_bitmap;
  }
  // vp_proposed is not const, so an override may alter it in place; the default leaves it alone
  // and returns false.
  virtual bool AdjustVP(PlugIn_ViewPort &vp_last, PlugIn_ViewPort &vp_proposed) { return false; }
  virtual void GetValidCanvasRegion(const PlugIn_ViewPort &VPoint, wxRegion *pValidRegion) {}
  // With no entries there is no valid iTable, which is why the next three can return 0 and null.
  virtual int GetCOVREntries() { return 0; }
  virtual int GetCOVRTablePoints(int iTable) { return 0; }
  virtual int GetCOVRTablenPoints(int iTable) { return 0; }
  virtual float *GetCOVRTableHead(int iTable) { return nullptr; }
  virtual wxBitmap *GetThumbnail(int tnx, int tny, int cs) { return nullptr; }

  // The only const getter here. An override that leaves const out declares a new function, and the
  // host keeps calling this one.
  virtual wxString GetFullPath() const { return m_FullPath; }
  // This getter and those after it just hand out the protected members, so a chart class can fill
  // those in while loading instead of overriding each function.
  virtual ChartTypeEnumPI GetChartType() { return m_ChartType; }
  virtual ChartFamilyEnumPI GetChartFamily() { return m_ChartFamily; }
  virtual OcpnProjTypePI GetChartProjection() { return m_projection; }
  virtual wxString GetName() { return m_Name; }
  virtual wxString GetDescription() { return m_Description; }
  virtual wxString GetID() { return m_ID; }
  virtual wxString GetSE() { return m_SE; }
  virtual wxString GetDepthUnits() { return m_DepthUnits; }
  virtual wxString GetSoundingsDatum() { return m_SoundingsDatum; }
  virtual wxString GetDatumString() { return m_datum_str; }
  virtual wxString GetExtraInfo() { return m_ExtraInfo; }
  // The text comes from m_PubYear; there is no separate publication date member.
  virtual wxString GetPubDate() { return m_PubYear; }
  virtual double GetChartErrorFactor() { return m_Chart_Error_Factor; }
  virtual ChartDepthUnitTypePI GetDepthUnitId() { return m_depth_unit_id; }
  virtual bool IsReadyToRender() { return m_bReadyToRender; }
  virtual int GetNativeScale() { return m_Chart_Scale; }
  virtual double GetChartSkew() { return m_Chart_Skew; }
  // A default-constructed wxDateTime is invalid, so test IsValid before formatting it when the
  // chart has set no edition date.
  virtual wxDateTime GetEditionDate() { return m_EdDate; }

  virtual void ComputeSourceRectangle(const PlugIn_ViewPort &vp, wxRect *pSourceRect) {}
  virtual double GetRasterScaleFactor() { return 1.0; }
  // The default returns false and writes nothing to pPix, so the buffer holds no pixels then.
  virtual bool GetChartBits(wxRect &source, unsigned char *pPix, int sub_samp) { return false; }
  virtual int GetSize_X() { return 0; }
  virtual int GetSize_Y() { return 0; }
  // The defaults of both conversions write nothing: the caller's variables keep their old values,
  // and no result tells it so.
  virtual void latlong_to_chartpix(double lat, double lon, double &pixx, double &pixy) {}
  virtual void chartpix_to_latlong(double pixx, double pixy, double *plat, double *plon) {}

 protected:
  ChartTypeEnumPI m_ChartType = PI_CHART_TYPE_UNKNOWN;
  ChartFamilyEnumPI m_ChartFamily = PI_CHART_FAMILY_UNKNOWN;
  wxString m_FullPath;
  OcpnProjTypePI m_projection = PI_PROJECTION_UNKNOWN;
  // Stays 0 until the chart sets it, so check it before dividing by the scale.
  int m_Chart_Scale = 0;
  wxDateTime m_EdDate;
  wxString m_Name;
  wxString m_Description;
  wxString m_ID;
  wxString m_SE;
  wxString m_SoundingsDatum;
  wxString m_datum_str;
  wxString m_PubYear;
  wxString m_DepthUnits;
  wxString m_ExtraInfo;
  ChartDepthUnitTypePI m_depth_unit_id = PI_DEPTH_UNIT_UNKNOWN;
  // False until a derived class sets it, so a chart whose loading fails early reports itself as
  // not ready.
  bool m_bReadyToRender = false;
  double m_Chart_Error_Factor = 0;
  double m_Chart_Skew = 0;
  wxBitmap m_dummy_bitmap;
};

#pragma GCC diagnostic pop

// The plug-in library's entry points, resolved by the host with dlsym.
extern "C" DECL_EXP opencpn_plugin *create_pi(void *ppimgr);
// The counterpart of create_pi: the object is released by the library that allocated it. C linkage
// keeps both names unmangled, so that dlsym finds them by their plain names.
extern "C" DECL_EXP void destroy_pi(opencpn_plugin *p);

// Host functions: defined by the host program, resolved when it loads the
// plug-in library.
DECL_EXP bool AddLocaleCatalog(wxString catalog);
// Unlike the entry points, the host functions have C++ linkage, so their parameter types are part
// of the symbol name. Changing even a by-value wxString to a const reference leaves the symbol
// unresolved at load time.
DECL_EXP wxString GetOCPN_ExePath();
DECL_EXP wxString *GetpPrivateApplicationDataLocation();
DECL_EXP wxScrolledWindow *AddOptionsPage(OptionsParentPI parent, wxString title);
// Default arguments are filled in where the call is compiled, so the values used are those in this
// header, whatever the host was built with.
DECL_EXP int OCPNMessageBox_PlugIn(wxWindow *parent, const wxString &message,
                                   const wxString &caption = _T("Message"), int style = wxOK,
                                   int x = -1, int y = -1);
DECL_EXP wxFileConfig *GetOCPNConfigObject();
DECL_EXP bool GetGlobalColor(wxString colorName, wxColour *pcolour);
DECL_EXP wxFont *GetOCPNScaledFont_PlugIn(wxString TextElement, int default_size = 0);
// Compare the result with PI_DIR_SELECTOR_OK before using file_spec.
DECL_EXP int PlatformDirSelectorDialog(wxWindow *parent, wxString *file_spec, wxString Title,
                                       wxString initDir);
DECL_EXP _OCPN_DLStatus OCPN_downloadFile(const wxString &url, const wxString &outputFile,
                                          const wxString &title, const wxString &message,
                                          const wxBitmap &bitmap, wxWindow *parent, long style,
                                          int timeout_secs);
DECL_EXP wxArrayString GetChartDBDirArrayString();
// The non-const reference needs a named wxString; a temporary or a literal does not bind.
DECL_EXP bool AddChartDirectory(wxString &path);
DECL_EXP void ForceChartDBUpdate();
