// A libdeflate that lacks every entry point the picture needs.
int libdeflate_nothing_here;
