// Package marker: vostel_rt has no units yet.
extern "C" const char* vostel_rt_package_name() { return "vostel_rt"; }
