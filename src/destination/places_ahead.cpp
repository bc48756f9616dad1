/*
 * Works out, in parallel slices, where a run of planned files lands and whether each place lies
 * below the destination, so that the calling thread finds place, copy decision and message line
 * ready. Each index writes just its own element of the result.
 */
#include "destination/places_ahead.h"

#include <algorithm>

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "target/destination_place.h"
#include "util/parallel_slices.h"

namespace deploycore {

void FindPlacesAhead(ParallelSlices& slices, const FileList& whiteList, std::size_t start,
                     const std::string& destinationDir, const FolderBounds& destination,
                     bool linesTaken, bool told, std::vector<PlaceAhead>& ahead) {
  // The last run may be shorter than the buffer: 10,000 entries from 8192 on give 1,808. A start
  // past the list's end would wrap the unsigned difference.
  const std::size_t count =
      std::min(ahead.size(), static_cast<std::size_t>(whiteList.len()) - start);
  slices.run(count, [&](std::size_t first, std::size_t end) {
    std::string relName;
    for (std::size_t i = first; i < end; ++i) {
      // The list counts from one.
      const FileItem& entry = *whiteList.get(static_cast<int>(start + i + 1));
      PlaceAhead& found = ahead[i];
      relName.clear();
      entry.RelName().appendTo(relName);
      // Into the texts' own buffers: the calling thread reads them in place,
      // and a buffer freed on a thread other than its own is costly.
      found.place.assign(DestinationPlaceOf(destinationDir, relName));
      found.writable = destination.holdsBelow(found.place);
      found.mustCopy = entry.getMustCopy();
      found.folder = entry.getAttributes().isPlainFolder();
      found.upToDateLine.clear();
      found.upToDateSource.clear();
      // The texts below serve up-to-date files; they are cleared above so that none from an
      // earlier fill remains.
      if (!found.writable || found.mustCopy) continue;
      if (linesTaken) {
        found.upToDateLine.assign(CreateHostMessage(kMessageUpToDate, found.place, relName));
        found.upToDateLine += "\r\n";
      }
      if (told && !found.folder) entry.FileOnDrive().appendTo(found.upToDateSource);
    }
  });
}

}  // namespace deploycore
