// Package marker: lumbra_rt has no units yet.
extern "C" const char* lumbra_rt_package_name() { return "lumbra_rt"; }
