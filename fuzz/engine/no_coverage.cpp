// For the programs a coverage build makes beside the fuzz targets (the desktop server that the
// window layer starts): their blocks call the coverage hook too, and outside a target nobody
// counts them.
extern "C" void __sanitizer_cov_trace_pc() {}
