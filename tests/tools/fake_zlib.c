// A zlib that lacks every entry point the picture needs.
int z_nothing_here;
