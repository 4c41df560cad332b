// A library without the plug-in entry points.
extern "C" int kav_not_a_plugin() { return 0; }
