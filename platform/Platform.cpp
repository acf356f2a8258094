// placeholder, replaced by the editor layer
