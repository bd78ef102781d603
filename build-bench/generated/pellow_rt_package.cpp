// Package marker: pellow_rt has no units yet.
extern "C" const char* pellow_rt_package_name() { return "pellow_rt"; }
