// Anchors a precompiled header target; the header is the product.
