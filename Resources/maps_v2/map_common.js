// Shared by the program's map pages: a Leaflet map on a plain background, tiles
// only when the program passes a tile template as the query "tiles".
function skTileTemplate() {
  var m = /[?&]tiles=([^&]*)/.exec(window.location.search);
  return m ? decodeURIComponent(m[1]) : "";
}

function skMakeMap(id) {
  if (typeof L === "undefined") return null;
  var map = L.map(id, {worldCopyJump: true}).setView([20, 0], 2);
  var tiles = skTileTemplate();
  if (tiles) L.tileLayer(tiles, {maxZoom: 19}).addTo(map);
  return map;
}

function skReady() {
  window.setTimeout(function () { alert("load_complete"); }, 0);
}
