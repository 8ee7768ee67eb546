# filled in by the interface compiler
